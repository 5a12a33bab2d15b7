#include "archive/live_archive.h"

#include <utility>

#include "archive/archive_run.h"
#include "archive/influx_line.h"
#include "util/usage_error.h"

namespace kx {

Failure LiveArchive::Open(const LiveArchiveOptions& options) {
    const std::string station = options.station.value_or(HostName());
    if (options.influx) {
        const auto url = InfluxWriteUrl(*options.influx);
        if (!url) {
            throw UsageError{
                "--influx needs an http:// or https:// write URL without a fragment (#) and "
                "without a precision other than ms"};
        }
        if (!IsValidStationName(station)) {
            throw UsageError{
                "--station needs a UTF-8 name without control characters and backslashes"};
        }
        influxUrl_ = UrlForMessages(*url);
        influx_ = std::make_unique<InfluxHttpSink>(*url, station, InfluxSender::Mode::Live);
    }
    if (options.dedupeMillis) dedupe_.emplace(*options.dedupeMillis);
    if (options.db) {
        sqlite_ = std::make_unique<SqliteSink>(
            *options.db, SqliteSink::Commit::EachRecord,
            options.alarms ? SqliteSink::AlarmsTable::With : SqliteSink::AlarmsTable::Without);
        if (dedupe_) sqlite_->ListReceptions(station, *dedupe_);
        if (sqlite_->Failed()) return sqlite_->Error();
        messages_ = sqlite_->Notes();
    }
    return {};
}

Failure LiveArchive::AddHeardAgain(const HeardAgainCopy& copy) {
    if (sqlite_ && !sqlite_->WriteHeardAgain(copy)) return sqlite_->Error();
    return {};
}

Failure LiveArchive::Add(const TelemetryRecord& record, std::string_view frame,
                         std::span<const AlarmEvent> alarms) {
    const ArchivedRecord archived{record, frame, alarms};
    if (sqlite_ && !sqlite_->Write(archived)) {
        sqliteErrorShown_ = true;
        return sqlite_->Error();
    }
    if (influx_) influx_->Write(archived);
    return {};
}

std::vector<std::string> LiveArchive::TakeMessages() {
    std::vector<std::string> messages = std::exchange(messages_, {});
    if (influx_) {
        for (std::string& message : influx_->Sender().TakeMessages())
            messages.push_back(std::move(message));
    }
    return messages;
}

std::vector<std::string> LiveArchive::Finish(
    bool& failed, std::optional<InfluxSender::Clock::time_point> giveUpAt) {
    failed = false;
    std::vector<std::string> report;
    if (sqlite_ && !sqlite_->Finish()) {
        failed = true;
        // Add returned the error already, and it was reported then.
        if (!sqliteErrorShown_) report.push_back(sqlite_->Error().Text());
    }
    if (influx_) {
        influx_->Sender().Finish(giveUpAt);
        influx_->Finish();
        for (std::string& message : influx_->Sender().TakeMessages()) report.push_back(message);
        if (const std::size_t dropped = influx_->Sender().Dropped(); dropped > 0) {
            failed = true;
            report.push_back(std::to_string(dropped) + " records were not sent to InfluxDB " +
                             influxUrl_);
        }
        if (const long withoutTime = influx_->WithoutTime(); withoutTime > 0) {
            report.push_back(std::to_string(withoutTime) +
                             " records have neither a reception nor an on-board time; not sent "
                             "to InfluxDB");
        }
    }
    return report;
}

}  // namespace kx
