/*
 * Turns reception timestamps into 8-byte PassReception entries, sorts them and splits them into
 * passes, and formats the report as ';'-separated lines ending in CR LF. PassReportSink collects
 * entries from Write and WriteHeardAgain, keeps the stations named by the sources with their
 * reception times, and writes everything in Finish. Each pass's station count comes from the
 * StationCount callback when one is given; otherwise it is the distinct named stations in the
 * pass's time range, or 1 when no station was named.
 */
#include "archive/pass_report.h"

#include <algorithm>

#include "archive/streamed_output.h"

namespace kx {

// Example: 551586 gives "551" and "586", so "551.586"; 5 gives "0" and "005", so "0.005".
std::string PassSecondsText(std::int64_t millis) {
    std::string fraction = std::to_string(millis % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(millis / 1000) + "." + fraction;
}

std::optional<PassReception> PassReceptionOf(std::string_view rxTimestamp, bool isRecord) {
    const auto millis = TimeTextUnixMillis(rxTimestamp);
    if (!millis) return std::nullopt;
    // The text form is kept so that the report writes each time the way its source did.
    return PassReception(*millis, FormOfReceptionText(rxTimestamp), isRecord);
}

std::vector<Pass> SplitIntoPasses(std::vector<PassReception>& receptions, std::int64_t gapMillis) {
    // Equal times are ordered by the rest of the entry, so that the report does not depend on
    // the order of the files. Sorted in place: no second array of the receptions.
    const auto earlier = [](const PassReception& a, const PassReception& b) {
        const auto rest = [](const PassReception& r) {
            // The four flags packed into 0 to 15, with withMillis the most significant: withMillis
            // and utcSuffix alone give 12.
            return r.withMillis << 3 | r.utcSuffix << 2 | r.tSeparator << 1 | r.record;
        };
        return a.rxMillis != b.rxMillis ? a.rxMillis < b.rxMillis : rest(a) < rest(b);
    };
    // One file in time order needs no sorting.
    if (!std::is_sorted(receptions.begin(), receptions.end(), earlier)) {
        std::sort(receptions.begin(), receptions.end(), earlier);
    }
    std::vector<Pass> passes;
    for (const PassReception& reception : receptions) AddToPasses(passes, reception, gapMillis);
    return passes;
}

void AddToPasses(std::vector<Pass>& passes, const PassReception& reception,
                 std::int64_t gapMillis) {
    // The gap is measured from the last reception of the current pass; a new pass does not take it
    // into its maximum.
    const std::int64_t gap = passes.empty() ? 0 : reception.rxMillis - passes.back().last.rxMillis;
    if (passes.empty() ||
        BeginsNewPass(passes.back().last.rxMillis, reception.rxMillis, gapMillis)) {
        // Example with gapMillis 30000 and receptions at 0, 5000 and 40000: the first pass spans 0
        // to 5000 with a maximum gap of 5000, and 40000 begins a second pass.
        passes.push_back({reception, reception, 0, 0});
    } else {
        passes.back().last = reception;
        passes.back().maxGapMillis = std::max(passes.back().maxGapMillis, gap);
    }
    // Only receptions that bring a record are counted; copies only widen the pass.
    if (reception.record) ++passes.back().records;
}

std::string PassHeaderLine() {
    return "pass;start;end;duration_s;records;max_gap_s;stations\r\n";
}

std::string PassLine(long number, const Pass& pass, int stations) {
    return std::to_string(number) + ";" +
           ReceptionTextInForm(pass.first.rxMillis, pass.first.Form()) + ";" +
           ReceptionTextInForm(pass.last.rxMillis, pass.last.Form()) + ";" +
           PassSecondsText(pass.last.rxMillis - pass.first.rxMillis) + ";" +
           std::to_string(pass.records) + ";" + PassSecondsText(pass.maxGapMillis) + ";" +
           std::to_string(stations) + "\r\n";
}

PassReportSink::PassReportSink(std::string path, std::ostream* standardOutput,
                               std::int64_t gapMillis, StationCount stations,
                               std::size_t expectedRecords)
    : path_(std::move(path)),
      standardOutput_(standardOutput),
      gapMillis_(gapMillis),
      stations_(std::move(stations)) {
    // Reserving only sets capacity; more receptions than expected still fit.
    receptions_.reserve(expectedRecords);
}

void PassReportSink::Add(std::string_view rxTimestamp, bool record, std::string_view station) {
    // An unreadable time counts as without time only for a record, and it names no station.
    if (const auto reception = PassReceptionOf(rxTimestamp, record)) {
        receptions_.push_back(*reception);
        if (!station.empty()) NameStation(reception->rxMillis, station);
    } else if (record) {
        ++withoutTime_;
    }
}

void PassReportSink::NameStation(std::int64_t rxMillis, std::string_view station) {
    // The transparent comparator lets the string_view be looked up without building a string.
    auto found = stationNumbers_.find(station);
    if (found == stationNumbers_.end()) {
        found =
            stationNumbers_
                .emplace(std::string(station), static_cast<std::uint32_t>(stationNumbers_.size()))
                .first;
    }
    // The flag stays true while times arrive in non-decreasing order; one earlier time clears it
    // until NamedStations sorts.
    namedSorted_ =
        namedSorted_ && (namedReceptions_.empty() || namedReceptions_.back().first <= rxMillis);
    namedReceptions_.emplace_back(rxMillis, found->second);
}

bool PassReportSink::Write(const ArchivedRecord& archived) {
    Add(archived.record.RxTimestamp, true, archived.station);
    return true;
}

bool PassReportSink::WriteHeardAgain(const HeardAgainCopy& copy) {
    // A further station's copy counts that station in the pass.
    if (!copy.station.empty()) NameStation(copy.first.rxMillis, copy.station);
    // The report is that of the records kept: a copy of a record of this run adds nothing,
    // and a record of the database that this run received counts at its archived time.
    if (!copy.first.inDatabase) return true;
    if (const auto reception = PassReceptionOf(copy.rxTimestamp, true)) {
        // The time is the archived one; the copy's own timestamp supplies only the text form, and
        // nothing is added when it cannot be read.
        receptions_.push_back(PassReception(copy.first.rxMillis, reception->Form(), true));
    }
    return true;
}

int PassReportSink::NamedStations(std::int64_t fromMillis, std::int64_t toMillis) {
    if (!namedSorted_) {
        // Pairs sort by time and then by station number.
        std::sort(namedReceptions_.begin(), namedReceptions_.end());
        namedSorted_ = true;
    }
    std::vector<bool> seen(stationNumbers_.size());
    int count = 0;
    // The search begins at the first reception at or after fromMillis; the loop includes toMillis.
    auto it = std::lower_bound(namedReceptions_.begin(), namedReceptions_.end(),
                               std::pair<std::int64_t, std::uint32_t>(fromMillis, 0));
    for (; it != namedReceptions_.end() && it->first <= toMillis; ++it) {
        if (!seen[it->second]) {
            seen[it->second] = true;
            ++count;
        }
    }
    return count;
}

bool PassReportSink::Finish() {
    // The report file is opened only here, once all receptions are known.
    StreamedOutput output;
    Failure error = output.Open(path_, standardOutput_);
    if (!error) {
        output.Write(PassHeaderLine());
        long number = 0;
        for (const Pass& pass : SplitIntoPasses(receptions_, gapMillis_)) {
            const int stations = stations_ ? stations_(pass.first.rxMillis, pass.last.rxMillis)
                                 : stationNumbers_.empty()
                                     ? 1
                                     : NamedStations(pass.first.rxMillis, pass.last.rxMillis);
            // Passes are numbered from 1.
            output.Write(PassLine(++number, pass, stations));
        }
        error = output.Commit();
    }
    // A failed open or commit is passed to Fail; otherwise the result is true.
    return !error || Fail(std::move(error));
}

}  // namespace kx
