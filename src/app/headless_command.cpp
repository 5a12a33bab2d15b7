#include "app/headless_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ostream>
#include <utility>

#include "app/command_line.h"
#include "app/decode_options.h"
#include "archive/archive_run.h"
#include "archive/archive_source.h"
#include "archive/influx_line.h"
#include "archive/influx_sender.h"
#include "archive/postgres_connection.h"
#include "config/folders.h"
#include "config/version.h"
#include "decode/session.h"
#include "export/export_file.h"
#include "sources/kiss_server_source.h"
#include "sources/open_files.h"
#include "sources/selection_source.h"
#include "util/ascii_text.h"
#include "util/file_io.h"
#include "util/same_file.h"
#include "util/stop_signal.h"

namespace kx {

namespace {

using Output = OutputKind;
using Options = DecodeOptions;

std::string Usage(ModeSet mode) {
    return UsageText(DecodeProgramOptions(), mode);
}

// The alarm options need a limits file; standard output of --live carries the CSV lines.
// Throws UsageError.
void CheckAlarmOptions(const Options& options, bool live) {
    const bool alarmsOutput =
        std::any_of(options.outputs.begin(), options.outputs.end(),
                    [](const auto& output) { return output.first == Output::Alarms; });
    if ((alarmsOutput || options.failOn) && !options.limits) {
        throw UsageError{std::string(alarmsOutput ? "--alarms" : "--fail-on") +
                         " needs --limits PATH"};
    }
    const bool alarmsToStdout = std::any_of(
        options.outputs.begin(), options.outputs.end(),
        [](const auto& output) { return output.first == Output::Alarms && output.second == "-"; });
    if (live && alarmsToStdout) {
        throw UsageError{
            "--alarms - is not used with --live: standard output carries the CSV "
            "lines, and the alarms go to standard error"};
    }
}

// The values the run uses in every mode. Throws UsageError.
void CheckArchiveOptions(const Options& options) {
    if (!IsValidStationName(options.station.value_or(HostName()))) {
        throw UsageError{"--station needs a UTF-8 name without control characters and backslashes"};
    }
    for (const auto& [kind, value] : options.outputs) {
        if (kind == Output::Influx && !InfluxWriteUrl(value)) {
            throw UsageError{
                "--influx needs an http:// or https:// write URL without a fragment (#) and "
                "without a precision other than ms, not " +
                UrlForMessages(value)};
        }
    }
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

// The SatNOGS DB and SiDS options go with --satnogs-db and --forward. Throws UsageError.
void CheckNetworkOptions(const Options& options) {
    const bool fromNetwork = options.satnogsDb.has_value();
    const std::pair<bool, const char*> needNetwork[] = {
        {options.satnogsDbUrl.has_value(), "--satnogs-db-url"},
        {options.tokenFile.has_value(), "--token-file"}};
    for (const auto& [given, name] : needNetwork) {
        if (given && !fromNetwork)
            throw UsageError{std::string(name) + " needs --satnogs-db NORAD"};
    }
    if (fromNetwork) {
        if (!options.files.empty()) throw UsageError{"no FILE can be given with --satnogs-db"};
        if (options.fromDb)
            throw UsageError{"--from-db and --satnogs-db are two sources; give one"};
        if (options.satnogs)
            throw UsageError{"--satnogs reads files; --satnogs-db reads SatNOGS DB"};
        if (options.outputs.empty() && !options.limits)
            throw UsageError{"--satnogs-db needs an output option, such as --csv PATH"};
        if (options.sinceMillis && options.untilMillis &&
            *options.sinceMillis > *options.untilMillis)
            throw UsageError{"--since is after --until"};
        if (!options.tokenFile && !std::getenv("SATNOGS_DB_TOKEN"))
            throw UsageError{"--satnogs-db needs a token: SATNOGS_DB_TOKEN or --token-file PATH"};
    }
    const bool forwarding = !options.forwardUrls.empty();
    const std::pair<bool, const char*> station[] = {{options.norad.has_value(), "--norad"},
                                                    {options.callsign.has_value(), "--callsign"},
                                                    {options.latitude.has_value(), "--lat"},
                                                    {options.longitude.has_value(), "--lon"}};
    for (const auto& [given, name] : station) {
        if (given && !forwarding) throw UsageError{std::string(name) + " needs --forward URL"};
        if (!given && forwarding) throw UsageError{std::string("--forward needs ") + name};
    }
    if (forwarding && fromNetwork) {
        throw UsageError{
            "--forward is not used with --satnogs-db: those frames came from the network"};
    }
}

// SatNOGS DB's token: the first line of --token-file, else SATNOGS_DB_TOKEN. Never shown.
Failure ReadToken(const Options& options, std::string& token) {
    if (options.tokenFile) {
        const std::optional<std::string> content = ReadWholeFile(*options.tokenFile);
        if (!content) return Failure::FromErrno("cannot read", *options.tokenFile);
        token = content->substr(0, content->find_first_of("\r\n"));
    } else {
        token = std::getenv("SATNOGS_DB_TOKEN");
    }
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.pop_back();
    if (!IsPrintableAsciiWord(token)) {
        return {"", options.tokenFile.value_or("SATNOGS_DB_TOKEN"), kSatnogsDbTokenProblem};
    }
    return {};
}

// No output may replace an input (a log, a SatNOGS file, the channels or limits file) or another
// output's file, also through a link: refused before anything is read or written. Throws
// UsageError.
void CheckOutputPaths(const Options& options) {
    std::vector<std::string> outputs;
    for (const auto& [kind, path] : options.outputs) {
        if (kind != Output::Influx) outputs.push_back(path);
    }
    std::vector<std::string> inputs = options.files;
    if (options.limits) inputs.push_back(*options.limits);
    if (options.channels) inputs.push_back(*options.channels);
    if (options.tokenFile) inputs.push_back(*options.tokenFile);
    if (const std::string conflict = OutputPathConflict(outputs, inputs); !conflict.empty()) {
        throw UsageError{"an output cannot replace an input or another output: " + conflict};
    }
}

// The checks that need the whole command line. Throws UsageError.
void CheckFileOptions(const Options& options) {
    if (options.fromDb && !options.files.empty()) {
        throw UsageError{"no FILE can be given with --from-db"};
    }
    if (!options.fromDb && !options.satnogsDb && (options.sinceMillis || options.untilMillis)) {
        throw UsageError{std::string(options.sinceMillis ? "--since" : "--until") +
                         " needs --from-db or --satnogs-db"};
    }
    if (options.fromDb && options.satnogs) throw UsageError{"--satnogs reads files, not --from-db"};
    if (options.fromDb && IsPostgresUrl(*options.fromDb) && options.outputs.empty() &&
        !options.limits) {
        throw UsageError{"--from-db with a PostgreSQL URL needs an output option, such as --csv -"};
    }
    if (options.files.empty() && !options.fromDb && !options.satnogsDb) {
        throw UsageError{"no FILE given"};
    }
    int toStdout = 0;
    for (const auto& output : options.outputs) toStdout += output.second == "-" ? 1 : 0;
    if (toStdout > 1) throw UsageError{"only one output can go to standard output (-)"};
    const bool fromStdin =
        std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (fromStdin && options.outputs.empty()) {
        throw UsageError{"standard input (-) needs an output option, such as --csv -"};
    }
    const bool passes =
        std::any_of(options.outputs.begin(), options.outputs.end(), [](const auto& o) {
            return o.first == Output::Passes || TrackFormatOf(o.first).has_value();
        });
    if (options.passGapMillis && !passes) throw UsageError{"--pass-gap needs --passes or --track"};
}

int ReportFailure(std::ostream& err, const Failure& failure) {
    err << "kestralix-decode: " << failure.Text() << "\n";
    return 1;
}

// The run's settings that do not depend on where the frames come from.
ArchiveRun RunOf(const Options& options, std::vector<std::pair<Output, std::string>> outputs) {
    ArchiveRun run;
    run.all = options.all;
    run.record = options.record;
    run.outputs = std::move(outputs);
    run.station = options.station;
    run.passGapMillis = options.passGapMillis.value_or(kDefaultPassGapMillis);
    run.dedupeMillis = options.dedupeMillis;
    run.channels = options.channels;
    run.limits = options.limits;
    run.failOn = options.failOn;
    if (!options.forwardUrls.empty()) {
        run.forwardUrls = options.forwardUrls;
        run.sidsStation = {*options.norad, *options.callsign, *options.latitude, *options.longitude,
                           std::string("kestralix-decode ") + kProgramVersion};
    }
    return run;
}

Report ReportTo(std::ostream& err) {
    return [&err](const std::string& line) { err << "kestralix-decode: " << line << std::endl; };
}

// --live: the frames of a KISS server, each appended to the day's log and then decoded; its
// CSV line goes to standard output and relayed messages to standard error as they come.
int RunLive(const Options& options, std::ostream& out, std::ostream& err) {
    KissServerSettings settings;
    settings.host = options.host;
    settings.port = options.port;
    settings.seconds = options.seconds;
    settings.reconnect = options.reconnect;
    if (options.logDir) {
        settings.log.folder = *options.logDir;  // must exist: the source checks it
    } else {
        // The default folder is made on first use.
        settings.log.folder = FindProgramFolders(ProgramFolder()).liveLogFolder;
        if (Failure failed = CreateFolder(settings.log.folder)) {
            failed.action = "cannot create the log folder";
            err << "kestralix-decode: " << failed.Text() << "\n";
            return 1;
        }
    }
    std::vector<std::pair<Output, std::string>> outputs = options.outputs;
    outputs.insert(outputs.begin(), {Output::Csv, "-"});
    ArchiveRun run = RunOf(options, std::move(outputs));
    run.source = std::make_shared<KissServerSource>(std::move(settings));
    run.showMessage = [&err](const std::string& message) { err << message << std::endl; };
    return RunArchive(run, out, ReportTo(err)).status;
}

// Where the CSV export goes without an output option: beside the last file loaded, which is
// the last of the selection (sorted as the window sorts it).
std::string CsvBesideLastFile(const Options& options) {
    if (options.fromDb) return ExportPath(*options.fromDb, ".csv");
    Session selection;
    SetSelection(selection, options.files,
                 options.satnogs ? ReaderKind::SatnogsCsv : ReaderKind::KissLog);
    return ExportPath(selection.SelectionList.back(), ".csv");
}

}  // namespace

int RunDecodeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ProgramOptions<Options>& program = DecodeProgramOptions();
    const ModeSet mode = ModeOf(program, args).mode;
    Options options;
    try {
        ReadCommandLine<Options> read = ReadArguments(program, args);
        if (!read.answer.empty()) {
            const Failure error = WriteOut(out, read.answer);
            return error ? ReportFailure(err, error) : 0;
        }
        options = std::move(read.options);
        options.files = std::move(read.operands);
        CheckAlarmOptions(options, mode == kDecodeLive);
        CheckArchiveOptions(options);
        CheckOutputPaths(options);
        CheckNetworkOptions(options);
        if (mode != kDecodeLive) {
            SettleTrackFormats(options);
            CheckFileOptions(options);
        }
    } catch (const UsageError& error) {
        return ReportUsageError(err, program.program, error, Usage(mode));
    }

    if (mode == kDecodeLive) return RunLive(options, out, err);

    // A run with limits and no output only checks them (for --fail-on).
    const bool besideLast = options.outputs.empty() && !options.limits && !options.satnogsDb;
    const std::string besideLastFile = besideLast ? CsvBesideLastFile(options) : "";
    // An archive whose name ends in ".csv" would be replaced by its own export (the files
    // loaded are kept by the run itself).
    if (besideLast && options.fromDb && SameFile(besideLastFile, *options.fromDb)) {
        err << "kestralix-decode: " << KeepLoadedFile(besideLastFile).Text() << std::endl;
        return 1;
    }
    for (std::string& file : options.files) {
        if (file == "-") file = "/dev/stdin";
    }
    // One pipeline for every run on files: the records stream to the outputs; without --all
    // only the first 10000 are decoded, as the window's store holds them.
    std::vector<std::pair<Output, std::string>> outputs = options.outputs;
    if (besideLast) outputs.emplace_back(Output::Csv, besideLastFile);
    ArchiveRun run = RunOf(options, std::move(outputs));
    // A progress line on a terminal is ended before the next line.
    bool progressShown = false;
    const Report report = [&err, &progressShown](const std::string& line) {
        if (std::exchange(progressShown, false)) err << "\n";
        err << "kestralix-decode: " << line << std::endl;
    };
    if (options.satnogsDb) {
        SatnogsDbQuery query;
        query.norad = *options.satnogsDb;
        if (options.satnogsDbUrl) query.baseUrl = *options.satnogsDbUrl;
        query.sinceMillis = options.sinceMillis;
        query.untilMillis = options.untilMillis;
        if (const Failure error = ReadToken(options, query.token)) {
            report(error.Text());
            return 1;
        }
        run.satnogsDb = std::move(query);
        // Progress goes to a terminal only, on one line rewritten page after page.
        if (&err == &std::cerr && ::isatty(STDERR_FILENO)) {
            const auto start = std::chrono::steady_clock::now();
            run.fetchProgress = [&err, &progressShown, start](long pages, long frames) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                err << "\rkestralix-decode: SatNOGS DB: " << pages << " pages, " << frames
                    << " frames, " << static_cast<long>(seconds > 0 ? frames / seconds : 0)
                    << " frames/s " << std::flush;
                progressShown = true;
            };
        }
    }
    if (options.fromDb) {
        ArchiveQuery query;
        query.source = *options.fromDb;
        query.sinceMillis = options.sinceMillis;
        query.untilMillis = options.untilMillis;
        run.source = std::make_shared<ArchiveSource>(std::move(query));
    } else if (!options.satnogsDb) {
        run.source = std::make_shared<SelectionSource>(
            options.files, options.satnogs ? ReaderKind::SatnogsCsv : ReaderKind::KissLog);
    }
    const RunResult result = RunArchive(run, out, report);
    if (result.recordNotRead) {
        // Only now is it known how many records there are: nothing has been written.
        const UsageError error{"--record " + std::to_string(*options.record) +
                               " is not a loaded record (1 to " + std::to_string(result.records) +
                               ")"};
        return ReportUsageError(err, program.program, error, Usage(mode));
    }
    if (result.status != 0 || besideLastFile.empty()) return result.status;
    const Failure error = WriteOut(out, besideLastFile + " has been written\n");
    return error ? ReportFailure(err, error) : 0;
}

}  // namespace kx
