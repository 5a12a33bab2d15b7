/*
 * Downloads a satellite's telemetry pages from SatNOGS DB over one HttpConnection, passes each
 * body to ReadSatnogsDbPage, and follows the next URL it yields until none is left. A refused
 * token, or any status that is not 2xx, 429 or 5xx, ends the fetch at once. A 429 waits and
 * retries without counting. Transport failures and 5xx answers are retried with the shared
 * back-off until `tries` failures in a row. A stop signal or the listener's cancel is checked
 * before each request and throughout every wait.
 */
#include "archive/satnogs_db_client.h"

#include <chrono>
#include <thread>

#include "archive/http_client.h"
#include "decode/clock.h"
#include "util/ascii_text.h"
#include "util/json_reader.h"
#include "util/number_parse.h"
#include "util/stop_signal.h"

namespace kx {

namespace {

using Clock = std::chrono::steady_clock;

// A page of 25 frames is about 10 KB; anything near this is no page of frames.
constexpr std::size_t kLongestPage = 16u << 20;
// The longest wait a 429's Retry-After is taken for.
constexpr std::chrono::seconds kLongestRetryAfter{3600};

// "https://host:port" of an http(s) URL.
std::string_view OriginOf(std::string_view url) {
    // Cuts at the first '/', '?' or '#' after the scheme, keeping scheme, host and port; text
    // without "://" has no origin.
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    const auto path = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, path);
}

// The next page's URL as it may be requested: on the server of the first page (the token goes
// with every request, so it is sent nowhere else), a path alone taken on that server.
std::string NextOnSameServer(const std::string& next, const std::string& first, Failure& refused) {
    // A path alone is taken on the first page's server; one starting with "//" would name a host,
    // so it is not taken as a path.
    if (next.starts_with('/') && !next.starts_with("//"))
        return std::string(OriginOf(first)) + next;
    if (IsHttpUrl(next) && OriginOf(next) == OriginOf(first)) return next;
    refused = {"", "",
               "SatNOGS DB named a next page on another server (" + UrlForMessages(next) +
                   "); it was not asked for, so that the token goes nowhere else"};
    return {};
}

// The text of a JSON answer's "detail", or the answer itself.
std::string AnswerText(const std::string& body) {
    const JsonResult json = ReadJson(body);
    if (json.value) {
        if (const JsonValue* detail = json.value->Member("detail"); detail && detail->AsString())
            return OneLine(*detail->AsString());
    }
    return OneLine(body);
}

// Waits `wait`, or less when the run is asked to stop. False when it is.
bool Wait(std::chrono::milliseconds wait, const SatnogsDbListener& listener) {
    const auto until = Clock::now() + wait;
    for (;;) {
        if (StopSignal() != 0 || (listener.cancel && listener.cancel->load())) return false;
        const auto now = Clock::now();
        if (now >= until) return true;
        // Sleeping at most 50 ms at a time lets a stop signal or cancel end the wait within about
        // that long.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(50)));
    }
}

// The wait a 429 asks for: Retry-After in seconds, else none.
std::optional<std::chrono::milliseconds> RetryAfter(const HttpAnswer& answer) {
    const auto seconds = ParseWholeNumber(answer.Header("retry-after"));
    // Anything ParseWholeNumber does not read, or a negative count, leaves the caller to its own
    // back-off; a count of 7200 is cut to 3600 s, that is 3600000 ms.
    if (!seconds || *seconds < 0) return std::nullopt;
    return std::chrono::milliseconds(std::min<long long>(*seconds, kLongestRetryAfter.count()) *
                                     1000);
}

}  // namespace

std::string SatnogsDbTimeParameter(std::int64_t millis) {
    std::string text = ReceptionTextInForm(millis, {.millis = false, .tSeparator = true});
    return text + "Z";
}

std::string SatnogsDbFirstPage(const SatnogsDbQuery& query) {
    if (!IsHttpUrl(query.baseUrl)) return {};
    std::string url = query.baseUrl;
    // The slash is added when missing, so ".../api" and ".../api/" give the same URL.
    if (url.back() != '/') url += '/';
    url += "telemetry/?satellite=" + std::to_string(query.norad);
    if (query.sinceMillis) url += "&start=" + SatnogsDbTimeParameter(*query.sinceMillis);
    if (query.untilMillis) url += "&end=" + SatnogsDbTimeParameter(*query.untilMillis);
    return url;
}

SatnogsDbFetch FetchSatnogsDb(const SatnogsDbQuery& query, const SatnogsDbListener& listener) {
    SatnogsDbFetch fetch;
    // The token goes into a header line, so one that is no printable word is refused before any
    // request, as a refused token.
    if (!IsPrintableAsciiWord(query.token)) {
        fetch.failure = {"", "", kSatnogsDbTokenProblem};
        fetch.tokenRefused = true;
        return fetch;
    }
    const std::string first = SatnogsDbFirstPage(query);
    HttpConnection connection("SatNOGS DB");
    const std::vector<std::string> headers{"Authorization: Token " + query.token,
                                           "Accept: application/json"};
    ReconnectDelay pause(query.firstPause, query.longestPause);
    std::string page = first;
    int failedTries = 0;
    // With a base that is no http(s) URL, `first` is empty and the loop never runs: the fetch
    // returns no frames, no pages and no failure.
    while (!page.empty()) {
        if (StopSignal() != 0 || (listener.cancel && listener.cancel->load())) {
            fetch.stopped = true;
            return fetch;
        }
        const HttpAnswer answer = connection.Perform({.url = page,
                                                      .headers = headers,
                                                      .longestBody = kLongestPage,
                                                      .cutLongBody = false,
                                                      .endsOnStopSignal = true});
        const std::string where = "SatNOGS DB " + UrlForMessages(page);
        std::optional<std::chrono::milliseconds> wait;
        Failure failure;
        if (answer.failure) {
            failure = answer.failure;
        } else if (answer.status == 401 || answer.status == 403) {
            const std::string text = AnswerText(answer.body);
            fetch.tokenRefused = true;
            fetch.failure = {"", "",
                             "SatNOGS DB refused the token" + (text.empty() ? "" : ": " + text)};
            return fetch;
        } else if (answer.status == 429) {
            wait = RetryAfter(answer);
            if (!wait) wait = pause.Next();
            if (listener.report) {
                listener.report(where + " asks to wait (429); " + TryingAgainText(*wait));
            }
            if (!Wait(*wait, listener)) {
                fetch.stopped = true;
                return fetch;
            }
            // The same page is asked for again, since `page` is unchanged.
            continue;
        } else if (answer.status / 100 == 5) {
            failure = {"", "",
                       where + " answered " + std::to_string(answer.status) + ": " +
                           AnswerText(answer.body)};
        } else if (answer.status / 100 != 2) {
            fetch.failure = {"", "",
                             where + " answered " + std::to_string(answer.status) + ": " +
                                 AnswerText(answer.body)};
            return fetch;
        }
        if (failure) {
            // failedTries counts failures in a row on one page: with tries 6, five failures are
            // each followed by a wait and a retry, and the sixth ends the fetch with its failure.
            if (++failedTries >= query.tries) {
                fetch.failure = failure;
                return fetch;
            }
            const ReconnectDelay::Duration next = pause.Next();
            if (listener.report) listener.report(failure.Text() + "; " + TryingAgainText(next));
            if (!Wait(next, listener)) {
                fetch.stopped = true;
                return fetch;
            }
            continue;
        }
        std::string next;
        // Nothing of a page that cannot be read is kept.
        if (const std::string error =
                ReadSatnogsDbPage(answer.body, answer.Header("link"), fetch.frames, next);
            !error.empty()) {
            fetch.failure = {"cannot read", where, error};
            return fetch;
        }
        ++fetch.pages;
        // A page read well resets the failure count and the back-off, so the next page starts from
        // the first pause.
        failedTries = 0;
        pause.Reset();
        if (listener.progress)
            listener.progress(fetch.pages, static_cast<long>(fetch.frames.size()));
        // An empty `next` ends the loop; an off-server URL also gives an empty page but sets
        // fetch.failure, and the line below returns with it.
        page = next.empty() ? std::string() : NextOnSameServer(next, first, fetch.failure);
        if (fetch.failure) return fetch;
    }
    return fetch;
}

}  // namespace kx
