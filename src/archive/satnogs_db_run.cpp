/*
 * Wraps a SatNOGS DB fetch for one run. FetchSatnogsDbInput first reads, from the run's SQLite
 * output, the newest reception time already imported and starts the query there, then fetches. The
 * helpers that follow judge and describe the fetch. RememberSatnogsDbInput writes the newest
 * fetched time back only when the fetch neither failed nor stopped and brought frames. TimeSpan
 * serves both the stopped text and that write-back.
 */
#include "archive/satnogs_db_run.h"

#include <algorithm>

#include "archive/http_client.h"
#include "archive/satnogs_db_state.h"
#include "decode/clock.h"

namespace kx {

namespace {

// The oldest and newest times of the frames ("YYYY-MM-DD hh:mm:ss" compares as time).
std::pair<std::string, std::string> TimeSpan(const SatnogsDbFetch& fetch) {
    // With no frames both texts are empty; both callers check for frames before using it.
    if (fetch.frames.empty()) return {};
    // Plain text comparison is enough because the fixed-width form orders like time;
    // minmax_element gives the first smallest and the last largest.
    const auto [oldest, newest] = std::minmax_element(
        fetch.frames.begin(), fetch.frames.end(),
        [](const SatnogsDbFrame& a, const SatnogsDbFrame& b) { return a.time < b.time; });
    return {oldest->time, newest->time};
}

}  // namespace

SatnogsDbInput FetchSatnogsDbInput(SatnogsDbQuery query, const std::string& database,
                                   const std::function<void(const std::string&)>& report,
                                   const std::function<void(long, long)>& progress,
                                   const std::atomic<bool>* cancel) {
    SatnogsDbInput input;
    input.source =
        "satellite " + std::to_string(query.norad) + " at " + UrlForMessages(query.baseUrl);
    input.database = database;
    // A start given in the query wins, and only without one is the database asked; an empty
    // database name skips this.
    if (!database.empty() && !query.sinceMillis) {
        Failure error;
        query.sinceMillis = NewestSatnogsDbImport(database, query.norad, error);
        // A read error ends the input before any request, with the failure carried in the fetch.
        if (error) {
            input.fetch.failure = error;
            return input;
        }
        // Nothing stored, such as a new database or satellite, leaves the query without a start
        // and reports nothing.
        if (query.sinceMillis) {
            report("asking SatNOGS DB for frames from " +
                   ReceptionTextInForm(*query.sinceMillis, {.millis = false}) + " on, the newest " +
                   database + " holds from it");
        }
    }
    input.fetch = FetchSatnogsDb(query, {report, progress, cancel});
    return input;
}

bool SatnogsDbFetchUnusable(const SatnogsDbFetch& fetch) {
    // A failure alone is not enough. A fetch that failed part-way still loads its frames, unless
    // the token was refused, which discards even fetched frames.
    return fetch.failure && (fetch.tokenRefused || fetch.frames.empty());
}

std::string SatnogsDbFetchedText(const SatnogsDbFetch& fetch) {
    return std::to_string(fetch.frames.size()) + " frames from SatNOGS DB in " +
           std::to_string(fetch.pages) + " pages";
}

std::string SatnogsDbStoppedText(const SatnogsDbFetch& fetch) {
    std::string text = "the fetch stopped after " + std::to_string(fetch.pages) + " pages";
    if (!fetch.frames.empty()) {
        text += " (" + std::to_string(fetch.frames.size()) + " frames, back to " +
                TimeSpan(fetch).first + ")";
    }
    return text + "; older frames were not fetched, and the run can be repeated";
}

Failure RememberSatnogsDbInput(const SatnogsDbInput& input, long norad) {
    const SatnogsDbFetch& fetch = input.fetch;
    // Only a complete fetch may move the mark: a stopped or failed one would make the next run
    // skip older frames it never got.
    if (input.database.empty() || fetch.failure || fetch.stopped || fetch.frames.empty()) return {};
    // A time text that cannot be parsed writes nothing and reports no failure.
    const auto newest = TimeTextUnixMillis(TimeSpan(fetch).second);
    return newest ? RememberSatnogsDbImport(input.database, norad, *newest) : Failure{};
}

}  // namespace kx
