#pragma once
// The databases of live reception (kestralix-decode --live with --db and --influx): each
// record is committed to SQLite at once and queued for InfluxDB, which gets it within a
// second while the server answers; while it does not, the points wait in a bounded queue.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/influx_sinks.h"
#include "archive/postgres_sink.h"
#include "archive/sqlite_sink.h"

namespace kx {

struct LiveArchiveOptions {
    std::optional<std::string> db;  // an SQLite file or a postgresql:// URL
    std::optional<std::string> influx;
    std::optional<std::string> station;
    // --dedupe: frames heard again within this many milliseconds give no record; with --db
    // the frames already in the database count too, and copies become receptions.
    std::optional<std::int64_t> dedupeMillis;
    bool alarms = false;  // limits are in use: the database gets the alarms table
};

class LiveArchive {
public:
    // Checks the options (throwing a UsageError) and opens the database.
    Failure Open(const LiveArchiveOptions& options);

    bool Active() const { return database_ || influx_; }

    // With --dedupe, what finds the frames heard again (the frame router uses it); else null.
    FrameDedupe* Dedupe() { return dedupe_ ? &*dedupe_ : nullptr; }

    // Archives one record and the changes of alarm levels it brought. Fails with why the
    // database refused it (the run then ends).
    Failure Add(const TelemetryRecord& record, std::string_view frame,
                std::span<const AlarmEvent> alarms = {});

    // A telemetry frame heard again: another reception of its record. Fails with why the
    // database refused it.
    Failure AddHeardAgain(const HeardAgainCopy& copy);

    // What the database changed when opened, and what the InfluxDB sender has to report,
    // since the last call.
    std::vector<std::string> TakeMessages();

    // Commits and sends what is left (with `giveUpAt`, the time a stop signal leaves for it).
    // Returns the lines to report: points dropped or left unsent, records without a time, a
    // failed commit not reported by Add (`failed` then true).
    std::vector<std::string> Finish(
        bool& failed, std::optional<InfluxSender::Clock::time_point> giveUpAt = std::nullopt);

private:
    std::unique_ptr<DatabaseSink> database_;
    PostgresSink* postgres_ = nullptr;  // database_, when it is PostgreSQL
    std::unique_ptr<InfluxHttpSink> influx_;
    std::string influxUrl_;
    std::vector<std::string> messages_;
    bool databaseErrorShown_ = false;
    std::optional<FrameDedupe> dedupe_;
};

}  // namespace kx
