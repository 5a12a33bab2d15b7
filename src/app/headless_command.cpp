#include "app/headless_command.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>

#include "app/live_command.h"
#include "archive/archive_run.h"
#include "decode/session.h"
#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"
#include "sources/file_io.h"
#include "sources/open_files.h"

namespace kx {

namespace {

constexpr const char* kUsage =
    "usage: kestralix-decode [--satnogs] [--all] [--csv PATH] [--mag PATH] [--tlm PATH]\n"
    "                        [--record N] [--log PATH] [--messages PATH] [--calls PATH]\n"
    "                        [--db PATH] [--influx URL] [--influx-out PATH] [--station NAME]\n"
    "                        FILE...\n"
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
    bool all = false;
    std::optional<std::string> station;
    std::optional<long> record;
    std::vector<std::pair<Output, std::string>> outputs;
    std::vector<std::string> files;
};

struct UsageError {
    std::string message;
};

std::optional<long> ParseNumber(const std::string& text) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Throws UsageError. Sets `helpOrVersion` for --help / --version.
Options ParseArguments(const std::vector<std::string>& args, std::string& helpOrVersion) {
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            helpOrVersion = kUsage;
            return options;
        }
        if (arg == "--version") {
            helpOrVersion = std::string("kestralix-decode ") + kProgramVersionText + "\n";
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
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        }
        const bool isRecord = arg == "--record";
        const bool isStation = arg == "--station";
        const auto output = kOutputOptions.find(arg);
        if (!isRecord && !isStation && output == kOutputOptions.end()) {
            throw UsageError{"unknown option " + args[i]};
        }
        if (!value) {
            if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
            value = args[++i];
        }
        if (isRecord) {
            options.record = ParseNumber(*value);
            if (!options.record) throw UsageError{"--record needs a record number, not " + *value};
        } else if (isStation) {
            options.station = *value;
        } else {
            options.outputs.emplace_back(output->second, *value);
        }
    }
    if (options.files.empty()) throw UsageError{"no FILE given"};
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

// Why `path` cannot be read, or an empty text.
std::string UnreadableReason(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "is a folder";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::filesystem::exists(path, ec) ? "permission denied" : "no such file";
    return {};
}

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

}  // namespace

int RunDecodeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (AsksForLive(args)) return RunLiveCommand(args, out, err);
    Options options;
    try {
        std::string helpOrVersion;
        options = ParseArguments(args, helpOrVersion);
        if (!helpOrVersion.empty()) {
            out << helpOrVersion;
            return 0;
        }
    } catch (const UsageError& error) {
        err << "kestralix-decode: " << error.message << "\n" << kUsage;
        return 2;
    }

    for (std::string& file : options.files) {
        if (file == "-") file = "/dev/stdin";
    }
    for (const std::string& file : options.files) {
        if (const std::string reason = UnreadableReason(file); !reason.empty()) {
            err << "kestralix-decode: cannot read " << file << ": " << reason << "\n";
            return 1;
        }
    }

    if (options.all ||
        std::any_of(options.outputs.begin(), options.outputs.end(),
                    [](const auto& output) { return IsArchiveOutput(output.first); })) {
        return RunArchive({options.files, options.satnogs, options.all, options.record,
                           options.outputs, options.station},
                          out, err);
    }

    Session session;
    WindowPort port;
    const ReaderKind reader = options.satnogs ? ReaderKind::SatnogsCsv : ReaderKind::KissLog;
    ResetForLoad(session, port);
    SetSelection(session, options.files, reader);
    if (const std::string error = LoadSelection(session, port, reader); !error.empty()) {
        err << "kestralix-decode: " << error << "\n";
        return 1;
    }

    const int recordCount = session.Store.RecordCount;
    if (options.record && (*options.record < 1 || *options.record > recordCount)) {
        err << "kestralix-decode: --record " << *options.record << " is not a loaded record (1 to "
            << recordCount << ")\n"
            << kUsage;
        return 2;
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
        out << outcome.statusText << "\n";
        return 0;
    }

    for (const auto& [output, path] : options.outputs) {
        std::string bytes;
        switch (output) {
            case Output::Csv: bytes = CsvExportText(session.Store); break;
            case Output::Mag: bytes = MagFileText(session.Store); break;
            case Output::Tlm: bytes = TlmReportText(view); break;
            case Output::Log: bytes = session.SessionLog; break;
            case Output::Messages: bytes = JoinLines(session.Digipeater.Messages); break;
            case Output::Calls: bytes = JoinLines(session.Digipeater.UniqueCalls); break;
            case Output::Sqlite:
            case Output::Influx:
            case Output::InfluxFile: break;  // taken by the archive run above
        }
        if (path == "-") {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            continue;
        }
        if (const std::string error = WriteFileAtomically(path, bytes); !error.empty()) {
            err << "kestralix-decode: cannot write " << path << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace kx
