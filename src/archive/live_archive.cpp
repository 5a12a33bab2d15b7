/*
 * Builds the sinks of a live run from the options and feeds each record to them. Open checks the
 * Influx URL and station name, creates the optional dedupe, and opens a PostgreSQL or SQLite sink
 * that commits each record. Add writes to the database first and then to InfluxDB; only the
 * database can make Add fail, while InfluxDB trouble reaches the caller through TakeMessages and
 * Finish. Finish flushes both and gathers the lines to report.
 */
#include "archive/live_archive.h"

#include <utility>

#include "archive/archive_run.h"
#include "archive/influx_line.h"
#include "util/usage_error.h"

namespace kx {

Failure LiveArchive::Open(const LiveArchiveOptions& options) {
    // Without --station the host name is the station, for the database as well as for InfluxDB.
    const std::string station = options.station.value_or(HostName());
    if (options.influx) {
        const auto url = InfluxWriteUrl(*options.influx);
        if (!url) {
            throw UsageError{
                "--influx needs an http:// or https:// write URL without a fragment (#) and "
                "without a precision other than ms"};
        }
        // The station name is checked only when it becomes an InfluxDB tag.
        if (!IsValidStationName(station)) {
            throw UsageError{
                "--station needs a UTF-8 name without control characters and backslashes"};
        }
        // The message form of the URL is kept for the dropped-points line in Finish.
        influxUrl_ = UrlForMessages(*url);
        influx_ = std::make_unique<InfluxHttpSink>(*url, station, InfluxSender::Mode::Live);
    }
    // The dedupe is made before the database sink, so that the frames already archived can be
    // loaded into it.
    if (options.dedupeMillis) dedupe_.emplace(*options.dedupeMillis);
    if (options.db && IsPostgresUrl(*options.db)) {
        if (dedupe_) {
            // A failed load ends Open before any PostgreSQL sink exists.
            if (Failure failed = LoadPostgresFrames(*options.db, *dedupe_)) return failed;
        }
        PostgresSink::Settings settings;
        settings.commit = PostgresSink::Commit::EachRecord;
        settings.alarms = options.alarms;
        settings.dedupeMillis = options.dedupeMillis;
        settings.station = station;
        auto postgres = std::make_unique<PostgresSink>(*options.db, std::move(settings));
        // The raw pointer gives access to Retry and TakeMessages; database_ owns the sink.
        postgres_ = postgres.get();
        database_ = std::move(postgres);
    } else if (options.db) {
        auto sqlite = std::make_unique<SqliteSink>(
            *options.db, SqliteSink::Commit::EachRecord,
            options.alarms ? SqliteSink::AlarmsTable::With : SqliteSink::AlarmsTable::Without);
        if (dedupe_) sqlite->ListReceptions(station, *dedupe_);
        database_ = std::move(sqlite);
    }
    if (database_) {
        if (database_->Failed()) return database_->Error();
        // The sink's notes become the first messages returned by TakeMessages.
        messages_ = database_->Notes();
    }
    return {};
}

Failure LiveArchive::AddHeardAgain(const HeardAgainCopy& copy) {
    if (database_ && !database_->WriteHeardAgain(copy)) return database_->Error();
    return {};
}

Failure LiveArchive::Add(const TelemetryRecord& record, std::string_view frame,
                         std::span<const AlarmEvent> alarms) {
    const ArchivedRecord archived{record, frame, alarms};
    // A refused record reaches neither InfluxDB nor the caller's later steps; databaseErrorShown_
    // keeps Finish from reporting the same error twice.
    if (database_ && !database_->Write(archived)) {
        databaseErrorShown_ = true;
        return database_->Error();
    }
    // The result is not checked: InfluxDB failures show up as sender messages and as dropped
    // points in Finish.
    if (influx_) influx_->Write(archived);
    return {};
}

std::vector<std::string> LiveArchive::TakeMessages() {
    // std::exchange leaves messages_ empty, so each call returns only what is new.
    std::vector<std::string> messages = std::exchange(messages_, {});
    if (postgres_) {
        // Each call also gives the PostgreSQL sink a chance to retry before its messages are
        // taken.
        postgres_->Retry();
        for (std::string& message : postgres_->TakeMessages())
            messages.push_back(std::move(message));
    }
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
    if (postgres_) {
        for (std::string& message : postgres_->TakeMessages()) report.push_back(std::move(message));
    }
    if (database_ && !database_->Finish()) {
        failed = true;
        // Add returned the error already, and it was reported then.
        if (!databaseErrorShown_) report.push_back(database_->Error().Text());
    }
    if (influx_) {
        // The sender gets the deadline first; the sink's own Finish result is not used, and
        // failure rests on the dropped count below.
        influx_->Sender().Finish(giveUpAt);
        influx_->Finish();
        for (std::string& message : influx_->Sender().TakeMessages()) report.push_back(message);
        if (const std::size_t dropped = influx_->Sender().Dropped(); dropped > 0) {
            failed = true;
            report.push_back(std::to_string(dropped) + " records were not sent to InfluxDB " +
                             influxUrl_);
        }
        // Records without a time are reported but do not set failed.
        if (const long withoutTime = influx_->WithoutTime(); withoutTime > 0) {
            report.push_back(std::to_string(withoutTime) +
                             " records have neither a reception nor an on-board time; not sent "
                             "to InfluxDB");
        }
    }
    return report;
}

}  // namespace kx
