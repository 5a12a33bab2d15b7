#include "app/live_command.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "decode/number_text.h"
#include "decode/session.h"
#include "export/csv_export.h"
#include "sources/connection_state.h"
#include "sources/kiss_tcp_client.h"
#include "sources/live_frame_handler.h"

namespace kx {

namespace {

constexpr const char* kLiveUsage =
    "usage: kestralix-decode --live HOST:PORT [--for SECONDS] [--log-dir DIR]\n"
    "\n"
    "Receives frames from a KISS server over TCP as the window's \"TCP client\" does: each\n"
    "telemetry frame is appended to the day's log DIR/YYYY-MM-DD_.kss (default DIR: the\n"
    "program folder) and then its CSV export line is written to standard output; relayed\n"
    "messages go to standard error. Ends after SECONDS, or when the server closes the\n"
    "connection. Exit status: 0 done, 1 could not connect or the server went away before\n"
    "SECONDS, 2 a usage error.\n";

struct LiveOptions {
    std::string host;
    int port = 0;
    std::optional<double> seconds;
    std::optional<std::string> logDir;
};

struct UsageError {
    std::string message;
};

std::optional<double> ParseSeconds(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value <= 0 || value > 1e9) return std::nullopt;
    return value;
}

// "host:port", "[v6 address]:port".
void ParseServer(const std::string& text, LiveOptions& options) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw UsageError{"--live needs HOST:PORT"};
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string portText = text.substr(colon + 1);
    int port = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535) {
        throw UsageError{"not a port number: " + portText};
    }
    options.host = host;
    options.port = port;
}

// Throws UsageError; sets `help` for --help.
LiveOptions ParseLiveArguments(const std::vector<std::string>& args, bool& help) {
    LiveOptions options;
    bool serverGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            return options;
        }
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        }
        if (arg != "--live" && arg != "--for" && arg != "--log-dir") {
            throw UsageError{arg.starts_with("-") ? "unknown option " + args[i]
                                                  : "no FILE can be given with --live"};
        }
        if (!value) {
            if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
            value = args[++i];
        }
        if (arg == "--live") {
            ParseServer(*value, options);
            serverGiven = true;
        } else if (arg == "--for") {
            options.seconds = ParseSeconds(*value);
            if (!options.seconds)
                throw UsageError{"--for needs a number of seconds, not " + *value};
        } else {
            options.logDir = *value;
        }
    }
    if (!serverGiven) throw UsageError{"--live needs HOST:PORT"};
    return options;
}

// The application object the socket needs, made here unless the caller has one.
std::unique_ptr<QCoreApplication> EnsureApplication() {
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char name[] = "kestralix-decode";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

int RunLiveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    LiveOptions options;
    try {
        bool help = false;
        options = ParseLiveArguments(args, help);
        if (help) {
            out << kLiveUsage;
            return 0;
        }
    } catch (const UsageError& error) {
        err << "kestralix-decode: " << error.message << "\n" << kLiveUsage;
        return 2;
    }

    const std::unique_ptr<QCoreApplication> app = EnsureApplication();
    LiveLogSettings log;
    log.folder =
        options.logDir ? *options.logDir : QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    if (!std::filesystem::is_directory(log.folder, ec)) {
        err << "kestralix-decode: the log folder " << log.folder << " does not exist\n";
        return 1;
    }

    const std::string server = options.host + ":" + std::to_string(options.port);
    Session session;
    WindowPort port;
    const std::string& separator = UserDecimalSeparator();

    KissTcpClient client;
    client.SetServer(options.host, options.port);
    client.SetFrameHandler([&](std::string_view frame) {
        const LiveFrameOutcome outcome = HandleLiveFrame(session, port, log, frame);
        if (!outcome.logError.empty()) {
            err << "kestralix-decode: cannot append to " << outcome.logPath << ": "
                << outcome.logError << std::endl;
        }
        if (outcome.recordAdded) {
            out << CsvRecordLine(session.Store.At(session.Store.RecordCount), separator)
                << std::flush;
            // Nothing here reads the records again; an unattended run never fills the store.
            session.Store.RecordCount = 0;
        }
        if (outcome.relayed) {
            err << session.Digipeater.Messages.back() << std::endl;
            session.Digipeater.Messages.clear();
        }
    });

    QEventLoop loop;
    bool connected = false;
    bool timeUp = false;
    QObject::connect(&client, &KissTcpClient::StateChanged, &loop, [&](int code) {
        if (code == kStateConnected) connected = true;
        if (code == kStateError) {
            err << "kestralix-decode: "
                << (connected ? "lost the connection to " : "cannot connect to ") << server
                << std::endl;
            loop.exit(1);
        } else if (code == kStatePeerClosing) {
            if (options.seconds && !timeUp) {
                err << "kestralix-decode: the server " << server << " closed the connection before "
                    << *options.seconds << " s had passed" << std::endl;
                loop.exit(1);
            } else {
                loop.exit(0);
            }
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timeUp = true;
        if (connected) {
            loop.exit(0);
        } else {
            err << "kestralix-decode: cannot connect to " << server << " within "
                << *options.seconds << " s" << std::endl;
            loop.exit(1);
        }
    });
    if (options.seconds) {
        deadline.start(static_cast<int>(std::min(*options.seconds * 1000, 2e9)));
    }
    // Connect from inside the loop, so a failure reported at once still ends it.
    QTimer::singleShot(0, &client, [&client] { client.Connect(); });
    const int status = loop.exec();
    client.Close();
    return status;
}

}  // namespace kx
