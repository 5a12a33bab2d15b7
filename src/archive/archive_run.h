#pragma once
// The one run of kestralix-decode, whatever its frames come from (files, --all, --live): a
// source hands its frames to the frame router, and every record goes straight to the outputs,
// nothing is held. The outputs, the limits, the dedupe and the station are set up here once,
// for every source; what a live source changes is how the outputs deliver (each record made
// lasting at once, its line printed after the commit), not how they are made. Without --all a
// file run decodes only the first 10000 records, as the window's store holds them.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/pass_report.h"
#include "archive/satnogs_db_client.h"
#include "archive/sids_forwarder.h"
#include "limits/limits.h"
#include "sources/frame_source.h"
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
    AlarmLines,  // a live run's alarm lines on standard error, as they happen
};

// The exit status of a run in which a channel reached the --fail-on level.
inline constexpr int kAlarmExitStatus = 3;

// The ground-track output of `format`, and the format of a ground-track output (or nothing).
OutputKind TrackOutput(TrackFormat format);
std::optional<TrackFormat> TrackFormatOf(OutputKind kind);

// Takes each line the run reports (a failure with its path and the system's reason, a count);
// the program adds its name.
using Report = std::function<void(const std::string& line)>;

struct ArchiveRun {
    // Where the frames come from: the files (SelectionSource), a KISS server
    // (KissServerSource), ...; none with `satnogsDb`, whose frames are fetched by the run.
    std::shared_ptr<FrameSource> source;
    // With --all every record; without it the first 10000, as the window's store holds them.
    // A live run takes every record.
    bool all = false;
    std::optional<long> record;  // --record N for the TLM report
    std::vector<std::pair<OutputKind, std::string>> outputs;
    std::optional<std::string> station;                  // --station; default: the host name
    std::int64_t passGapMillis = kDefaultPassGapMillis;  // --pass-gap
    // --dedupe: frames heard again within this many milliseconds give no record.
    std::optional<std::int64_t> dedupeMillis;
    std::optional<std::string> channels;  // --channels: the derived channels file
    std::optional<std::string> limits;    // --limits: the limits file
    std::optional<AlarmLevel> failOn;     // --fail-on
    // Each relayed message as the message list shows it, the moment it is listed (a live run
    // prints it on standard error); empty: not shown.
    Report showMessage;
    // --satnogs-db: the frames come from SatNOGS DB instead of files.
    std::optional<SatnogsDbQuery> satnogsDb = {};
    // Told the pages and frames fetched so far (a terminal's progress line); may be empty.
    std::function<void(long pages, long frames)> fetchProgress = {};
    // --forward: every frame with a reception time goes to each of these SiDS servers.
    std::vector<std::string> forwardUrls = {};
    SidsStation sidsStation = {};
    SidsRetry sidsRetry = {};
};

// What a run did.
struct RunResult {
    int status = 0;    // the exit status
    long records = 0;  // records read
    // --record N lies beyond them: nothing was written (the command line says why).
    bool recordNotRead = false;
};

// "N frames heard again by another station", for standard error.
std::string HeardAgainText(long frames);

// The host's name, the default station of InfluxDB points.
std::string HostName();

// Runs the archive; its status is 0 done, 1 the source, the limits file or an output failed,
// kAlarmExitStatus a channel's alarm reached the --fail-on level, StoppedStatus after a stop
// signal. The command line has checked the --station and --influx values.
RunResult RunArchive(const ArchiveRun& run, std::ostream& out, const Report& report);

}  // namespace kx
