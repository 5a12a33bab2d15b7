#pragma once
// kestralix-decode on files: the files are read frame by frame and every record goes straight
// to the outputs, nothing is held; without --all only the first 10000 records are decoded, as
// the window's store holds them.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/pass_report.h"
#include "archive/satnogs_db_client.h"
#include "archive/sids_forwarder.h"
#include "limits/limits.h"
#include "track/track_writer.h"

namespace kx {

enum class OutputKind {
    Csv,
    Mag,
    Tlm,
    Log,
    Messages,
    Calls,
    Sqlite,
    Postgres,  // --db with a postgresql:// URL
    Influx,
    InfluxFile,
    Passes,
    Alarms,
    SuggestedLimits,
    GeoJsonTrack,
    GpxTrack,
    KmlTrack,
};

// The exit status of a run in which a channel reached the --fail-on level.
inline constexpr int kAlarmExitStatus = 3;

// The ground-track output of `format`, and the format of a ground-track output (or nothing).
OutputKind TrackOutput(TrackFormat format);
std::optional<TrackFormat> TrackFormatOf(OutputKind kind);

struct ArchiveRun {
    std::vector<std::string> files;
    // --from-db: the records of an archive instead of files.
    std::optional<ArchiveQuery> fromDb;
    bool satnogs = false;
    // With --all every record; without it the first 10000, as the window's store holds them.
    bool all = false;
    std::optional<long> record;  // --record N for the TLM report
    std::vector<std::pair<OutputKind, std::string>> outputs;
    std::optional<std::string> station;                  // --station; default: the host name
    std::int64_t passGapMillis = kDefaultPassGapMillis;  // --pass-gap
    // --dedupe: frames heard again within this many milliseconds give no record.
    std::optional<std::int64_t> dedupeMillis;
    std::optional<std::string> limits;  // --limits: the limits file
    std::optional<AlarmLevel> failOn;   // --fail-on
    // --satnogs-db: the frames come from SatNOGS DB instead of files.
    std::optional<SatnogsDbQuery> satnogsDb = {};
    // Told the pages and frames fetched so far (a terminal's progress line); may be empty.
    std::function<void(long pages, long frames)> fetchProgress = {};
    // --forward: every frame with a reception time goes to each of these SiDS servers.
    std::vector<std::string> forwardUrls = {};
    SidsStation sidsStation = {};
    SidsRetry sidsRetry = {};
};

// "N frames heard again by another station", for standard error.
std::string HeardAgainText(long frames);

// The host's name, the default station of InfluxDB points.
std::string HostName();

// Takes each line the run reports (a failure with its path and the system's reason, a count);
// the program adds its name.
using Report = std::function<void(const std::string& line)>;

// Runs the archive; returns the exit status (0 done, 1 an input, the limits file or an output
// failed, kAlarmExitStatus a channel's alarm reached the --fail-on level). Throws
// UsageError, having written nothing, for a --station or --influx value it cannot use and for
// a --record beyond the last record read.
int RunArchive(const ArchiveRun& run, std::ostream& out, const Report& report);

}  // namespace kx
