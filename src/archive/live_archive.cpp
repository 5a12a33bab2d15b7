#include "archive/live_archive.h"

#include "archive/archive_run.h"
#include "archive/influx_line.h"

namespace kx {

std::string LiveArchive::Open(const LiveArchiveOptions& options, bool& usage) {
    usage = false;
    if (options.influx) {
        const std::string station = options.station.value_or(HostName());
        const auto url = InfluxWriteUrl(*options.influx);
        usage = !url || !IsValidStationName(station);
        if (!url) {
            return "--influx needs an http:// or https:// write URL without a precision other "
                   "than ms";
        }
        if (usage) return "--station needs a name without control characters and backslashes";
        influxUrl_ = UrlForMessages(*url);
        influx_ = std::make_unique<InfluxHttpSink>(*url, station, InfluxSender::Mode::Live);
    }
    if (options.db) {
        sqlite_ = std::make_unique<SqliteSink>(
            *options.db, SqliteSink::Commit::EachRecord,
            options.alarms ? SqliteSink::AlarmsTable::With : SqliteSink::AlarmsTable::Without);
        if (!sqlite_->Error().empty()) return sqlite_->Error();
    }
    return {};
}

std::string LiveArchive::Add(const TelemetryRecord& record, std::string_view frame,
                             std::span<const AlarmEvent> alarms) {
    const ArchivedRecord archived{record, frame, alarms};
    if (sqlite_ && !sqlite_->Write(archived)) return sqlite_->Error();
    if (influx_) influx_->Write(archived);
    return {};
}

std::vector<std::string> LiveArchive::TakeMessages() {
    return influx_ ? influx_->Sender().TakeMessages() : std::vector<std::string>{};
}

std::vector<std::string> LiveArchive::Finish(bool& failed) {
    failed = false;
    std::vector<std::string> report;
    if (sqlite_ && !sqlite_->Finish()) {
        failed = true;
        report.push_back(sqlite_->Error());
    }
    if (influx_) {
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
