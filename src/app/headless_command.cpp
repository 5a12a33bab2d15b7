#include "app/headless_command.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "app/command_line.h"
#include "app/decode_options.h"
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

namespace kx {

namespace {

using Output = OutputKind;
using Options = DecodeOptions;

std::string Usage(ModeSet mode) {
    return UsageText(DecodeProgramOptions(), mode);
}

// A track's format follows its path's extension; --track-format names it for the others.
// Throws UsageError.
void SettleTrackFormats(Options& options) {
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
}

// The checks that need the whole command line. Throws UsageError.
void CheckFileOptions(const Options& options) {
    if (options.files.empty()) throw UsageError{"no FILE given"};
    int toStdout = 0;
    for (const auto& output : options.outputs) toStdout += output.second == "-" ? 1 : 0;
    if (toStdout > 1) throw UsageError{"only one output can go to standard output (-)"};
    const bool fromStdin =
        std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (fromStdin && options.outputs.empty()) {
        throw UsageError{"standard input (-) needs an output option, such as --csv -"};
    }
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
    const ProgramOptions<Options>& program = DecodeProgramOptions();
    const ModeSet mode = ModeOf(program, args).mode;
    Options options;
    try {
        ReadCommandLine<Options> read = ReadArguments(program, args);
        if (!read.answer.empty()) {
            const std::string error = WriteOut(out, read.answer);
            return error.empty() ? 0 : ReportStdoutFailure(err, error);
        }
        options = std::move(read.options);
        options.files = std::move(read.operands);
        if (mode == kDecodeLive) return RunLiveCommand(options, out, err);
        SettleTrackFormats(options);
        CheckFileOptions(options);
    } catch (const UsageError& error) {
        return ReportUsageError(err, program.program, error, Usage(mode));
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
            return ReportUsageError(err, program.program, error, Usage(mode));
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
            Usage(mode));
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
