#include "app/headless_command.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

#include "app/command_line.h"
#include "app/live_command.h"
#include "archive/archive_run.h"
#include "archive/streamed_output.h"
#include "archive/track_sink.h"
#include "decode/session.h"
#include "decode/telemetry_decoder.h"
#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"
#include "sources/open_files.h"
#include "util/file_io.h"
#include "util/number_parse.h"

namespace kx {

namespace {

constexpr const char* kUsage =
    "usage: kestralix-decode [--satnogs] [--all] [--csv PATH] [--mag PATH] [--tlm PATH]\n"
    "                        [--record N] [--log PATH] [--messages PATH] [--calls PATH]\n"
    "                        [--db PATH] [--influx URL] [--influx-out PATH] [--station NAME]\n"
    "                        [--track PATH] [--track-format geojson|gpx|kml] FILE...\n"
    "       kestralix-decode --live HOST:PORT [--for SECONDS] [--log-dir DIR]\n"
    "\n"
    "Loads KISS logs (.kss), or SatNOGS exports with --satnogs, as the window's open\n"
    "commands do, and writes what the window's commands write:\n"
    "  --csv PATH       the CSV export (\"Write CSV File\")\n"
    "  --mag PATH       the magnetometer file (\"Write Mag File\")\n"
    "  --tlm PATH       the TLM report of record N (\"Write TLM File\")\n"
    "  --record N       the record the TLM report shows (default 1)\n"
    "  --log PATH       the session log\n"
    "  --messages PATH  the digipeater messages\n"
    "  --calls PATH     the unique calls\n"
    "  --track PATH     the ground track: GeoJSON, GPX or KML by PATH's extension (.geojson,\n"
    "                   .gpx, .kml); may be given more than once\n"
    "  --track-format F the format of a --track without one of those extensions, such as -\n"
    "  --all            every record, not only the first 10000; records go straight to the\n"
    "                   outputs as they are decoded\n"
    "  --db PATH        add the records to the SQLite database PATH (table records)\n"
    "  --influx URL     post the records to InfluxDB, URL such as\n"
    "                   http://127.0.0.1:8086/write?db=kestralix\n"
    "  --influx-out PATH  write the same InfluxDB line protocol to PATH\n"
    "  --station NAME   the station tag of the InfluxDB points (default: the host name)\n"
    "PATH - is standard output, FILE - standard input. Without an output option the CSV\n"
    "export is written beside the last file loaded. --help shows this text, --version the\n"
    "version.\n"
    "--live receives frames from a KISS server (kestralix-decode --live --help).\n";

using Output = OutputKind;

const std::map<std::string, Output, std::less<>> kOutputOptions = {
    {"--csv", Output::Csv},
    {"--mag", Output::Mag},
    {"--tlm", Output::Tlm},
    {"--log", Output::Log},
    {"--messages", Output::Messages},
    {"--calls", Output::Calls},
    {"--db", Output::Sqlite},
    {"--influx", Output::Influx},
    {"--influx-out", Output::InfluxFile},
};

struct Options {
    bool satnogs = false;
    std::optional<TrackFormat> trackFormat;
    std::vector<std::size_t> trackOutputs;  // indices into outputs, format still to resolve
    bool all = false;
    std::optional<std::string> station;
    std::optional<long> record;
    std::vector<std::pair<Output, std::string>> outputs;
    std::vector<std::string> files;
};

// Throws UsageError. Sets `helpOrVersion` for --help / --version.
Options ParseArguments(const std::vector<std::string>& args, std::string& helpOrVersion) {
    Options options;
    bool optionsEnded = false;
    ArgumentCursor cursor(args);
    while (!cursor.AtEnd()) {
        const std::string& arg = cursor.Next();
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (IsHelpOption(arg)) {
            helpOrVersion = kUsage;
            return options;
        }
        if (IsVersionOption(arg)) {
            helpOrVersion = VersionText("kestralix-decode");
            return options;
        }
        if (arg == "--satnogs") {
            options.satnogs = true;
            continue;
        }
        if (arg == "--all") {
            options.all = true;
            continue;
        }
        const OptionArgument option = SplitOption(arg);
        const bool isRecord = option.name == "--record";
        const bool isStation = option.name == "--station";
        const bool isTrack = option.name == "--track";
        const bool isTrackFormat = option.name == "--track-format";
        const auto output = kOutputOptions.find(option.name);
        if (!isRecord && !isStation && !isTrack && !isTrackFormat &&
            output == kOutputOptions.end()) {
            throw UsageError{"unknown option " + arg};
        }
        const std::string value = cursor.ValueOf(option);
        if (isTrack) {
            options.trackOutputs.push_back(options.outputs.size());
            options.outputs.emplace_back(Output::GeoJsonTrack, value);
        } else if (isTrackFormat) {
            options.trackFormat = TrackFormatNamed(value);
            if (!options.trackFormat) {
                throw UsageError{"--track-format needs geojson, gpx or kml, not " + value};
            }
        } else if (isRecord) {
            options.record = ParseWholeNumber(value);
            if (!options.record) throw UsageError{"--record needs a record number, not " + value};
        } else if (isStation) {
            options.station = value;
        } else {
            options.outputs.emplace_back(output->second, value);
        }
    }
    if (options.files.empty()) throw UsageError{"no FILE given"};
    // A track's format follows its extension; --track-format names it for the others.
    for (const std::size_t index : options.trackOutputs) {
        auto& [kind, path] = options.outputs[index];
        const std::optional<TrackFormat> format = TrackFormatOfPath(path);
        if (!format && !options.trackFormat) {
            throw UsageError{
                "--track needs a path ending in .geojson, .gpx or .kml, or "
                "--track-format, not " +
                path};
        }
        kind = TrackOutput(format ? *format : *options.trackFormat);
    }
    int toStdout = 0;
    for (const auto& output : options.outputs) toStdout += output.second == "-" ? 1 : 0;
    if (toStdout > 1) throw UsageError{"only one output can go to standard output (-)"};
    const bool fromStdin =
        std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (fromStdin && options.outputs.empty()) {
        throw UsageError{"standard input (-) needs an output option, such as --csv -"};
    }
    return options;
}

// A load whose outputs are written after it: nothing follows it as it goes, and the session
// log is kept only when it is one of the outputs.
class LoadForOutputs : public FrameEvents {
public:
    LoadForOutputs(Session& session, bool keepsLog) : session_(session), keepsLog_(keepsLog) {}

    void OnSessionLogAppended(std::string_view /*text*/) override {
        if (!keepsLog_) session_.SessionLog.clear();
    }
    bool FollowsLoad() const override { return false; }

private:
    Session& session_;
    const bool keepsLog_;
};

bool AsksForLive(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--live" || arg.starts_with("--live=")) return true;
    }
    return false;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

int ReportStdoutFailure(std::ostream& err, const std::string& reason) {
    err << "kestralix-decode: cannot write standard output: " << reason << "\n";
    return 1;
}

std::string JoinNames(const std::vector<std::pair<Output, std::string>>& outputs, std::size_t first,
                      std::size_t last) {
    std::string names;
    for (std::size_t i = first; i < last; ++i) {
        if (!names.empty()) names += ", ";
        names += OutputName(outputs[i].second);
    }
    return names.empty() ? "none" : names;
}

// Writes an output's bytes through `write`; false when a write failed.
bool WriteOutput(Output output, const Session& session, const RecordViewTexts& view,
                 const WriteBytes& write) {
    switch (output) {
        case Output::Csv: return WriteCsvExport(session.Store, write);
        case Output::Mag: return write(MagFileText(session.Store));
        case Output::Tlm: return write(TlmReportText(view));
        case Output::Log: return write(session.SessionLog);
        case Output::Messages: return write(JoinLines(session.Digipeater.Messages));
        case Output::Calls: return write(JoinLines(session.Digipeater.UniqueCalls));
        case Output::GeoJsonTrack:
        case Output::GpxTrack:
        case Output::KmlTrack: return WriteTrack(session.Store, *TrackFormatOf(output), write);
        case Output::Sqlite:
        case Output::Influx:
        case Output::InfluxFile: break;  // taken by the archive run
    }
    return write({});
}

// Writes the outputs in the order given and stops at the first that fails, saying which were
// written and which were not.
int WriteOutputs(const Options& options, const Session& session, const RecordViewTexts& view,
                 std::ostream& out, std::ostream& err) {
    const auto& outputs = options.outputs;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto& [output, path] = outputs[i];
        const auto content = [&](const WriteBytes& write) {
            return WriteOutput(output, session, view, write);
        };
        std::string error;
        if (path == "-") {
            content([&](std::string_view bytes) {
                error = WriteOut(out, bytes);
                return error.empty();
            });
        } else {
            error = WriteFileAtomically(path, content);
        }
        if (error.empty()) continue;
        err << "kestralix-decode: cannot write " << OutputName(path) << ": " << error << "\n";
        if (outputs.size() > 1) {
            err << "kestralix-decode: written: " << JoinNames(outputs, 0, i)
                << "; not written: " << JoinNames(outputs, i, outputs.size()) << "\n";
        }
        return 1;
    }
    return 0;
}

}  // namespace

int RunDecodeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (AsksForLive(args)) return RunLiveCommand(args, out, err);
    Options options;
    try {
        std::string helpOrVersion;
        options = ParseArguments(args, helpOrVersion);
        if (!helpOrVersion.empty()) {
            const std::string error = WriteOut(out, helpOrVersion);
            return error.empty() ? 0 : ReportStdoutFailure(err, error);
        }
    } catch (const UsageError& error) {
        return ReportUsageError(err, "kestralix-decode", error, kUsage);
    }

    for (std::string& file : options.files) {
        if (file == "-") file = "/dev/stdin";
    }
    if (options.all ||
        std::any_of(options.outputs.begin(), options.outputs.end(),
                    [](const auto& output) { return IsArchiveOutput(output.first); })) {
        try {
            return RunArchive({options.files, options.satnogs, options.all, options.record,
                               options.outputs, options.station},
                              out, err);
        } catch (const UsageError& error) {
            return ReportUsageError(err, "kestralix-decode", error, kUsage);
        }
    }

    Session session;
    LoadForOutputs port(session, std::any_of(options.outputs.begin(), options.outputs.end(),
                                             [](const auto& o) { return o.first == Output::Log; }));
    FrameRouter router(session, port);
    const ReaderKind reader = options.satnogs ? ReaderKind::SatnogsCsv : ReaderKind::KissLog;
    ResetForLoad(session, port);
    SetSelection(session, options.files, reader);
    // Before anything is read or written: no output may replace an input.
    for (const auto& [output, path] : options.outputs) {
        if (path != "-" && IsLoadedFile(session, path)) {
            err << "kestralix-decode: " << KeepLoadedFile(path).statusText << "\n";
            return 1;
        }
    }
    if (const std::string error = LoadSelection(router, reader); !error.empty()) {
        err << "kestralix-decode: " << error << "\n";
        return 1;
    }
    if (session.Store.FramesNotStored > 0) {
        err << "kestralix-decode: " << StoreFullCountText(session.Store) << "\n";
    }

    const int recordCount = session.Store.RecordCount;
    if (options.record && (*options.record < 1 || *options.record > recordCount)) {
        return ReportUsageError(
            err, "kestralix-decode",
            UsageError{"--record " + std::to_string(*options.record) +
                       " is not a loaded record (1 to " + std::to_string(recordCount) + ")"},
            kUsage);
    }
    const int shown =
        options.record ? static_cast<int>(*options.record) : (recordCount > 0 ? 1 : 0);
    const RecordViewTexts view =
        shown > 0 ? ViewOfRecord(session.Store.At(shown)) : RecordViewTexts{};

    if (options.outputs.empty()) {
        const ExportOutcome outcome = WriteCsvFile(session);
        if (!outcome.written) {
            err << "kestralix-decode: " << outcome.statusText << "\n";
            return 1;
        }
        const std::string error = WriteOut(out, outcome.statusText + "\n");
        return error.empty() ? 0 : ReportStdoutFailure(err, error);
    }
    return WriteOutputs(options, session, view, out, err);
}

}  // namespace kx
