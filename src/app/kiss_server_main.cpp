// kestralix-kiss-server FILE... [--port P] [--interval SECONDS] [--loop]

#include <QCoreApplication>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/kiss_replay_server.h"
#include "util/file_io.h"
#include "util/number_parse.h"
#include "util/shown_path.h"

namespace {

constexpr const char* kUsage =
    "usage: kestralix-kiss-server FILE... [--port P] [--interval SECONDS] [--loop]\n"
    "\n"
    "Serves the data frames of KISS logs (.kss) over TCP on 127.0.0.1, as a KISS modem\n"
    "would: every client that connects gets the frames from the first, one every SECONDS\n"
    "(default 1), each between its own FENDs; timestamp frames are left out. After the last\n"
    "frame the connection is closed, or with --loop the frames start again. --port 0 takes\n"
    "any free port (default 8001); the port in use is printed at start.\n"
    "--help shows this text, --version the version.\n";

constexpr int kDefaultPort = 8001;

struct ServerOptions {
    std::vector<std::string> files;
    int port = kDefaultPort;
    double interval = 1;
    bool loop = false;
};

// Throws UsageError. Sets `answer` to what --help or --version print.
ServerOptions ParseArguments(const std::vector<std::string>& args, std::string& answer) {
    ServerOptions options;
    kx::ArgumentCursor cursor(args);
    while (!cursor.AtEnd()) {
        const std::string& arg = cursor.Next();
        if (kx::IsHelpOption(arg)) {
            answer = kUsage;
            return options;
        }
        if (kx::IsVersionOption(arg)) {
            answer = kx::VersionText("kestralix-kiss-server");
            return options;
        }
        if (arg == "--loop") {
            options.loop = true;
            continue;
        }
        if (!arg.starts_with("-") || arg == "-") {
            options.files.push_back(arg);
            continue;
        }
        const kx::OptionArgument option = kx::SplitOption(arg);
        if (option.name == "--port") {
            const std::string value = cursor.ValueOf(option);
            const auto port = kx::ParsePort(value, 0);
            if (!port) throw kx::UsageError{"not a port number: " + value};
            options.port = *port;
        } else if (option.name == "--interval") {
            const std::string value = cursor.ValueOf(option);
            const auto seconds = kx::ParseFiniteNumber(value);
            // At least a millisecond, at most a day.
            if (!seconds || *seconds < 0.001 || *seconds > 86400) {
                throw kx::UsageError{"--interval needs seconds from 0.001 to 86400, not " + value};
            }
            options.interval = *seconds;
        } else {
            throw kx::UsageError{"unknown option " + arg};
        }
    }
    if (options.files.empty()) throw kx::UsageError{"no FILE given"};
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ServerOptions options;
    try {
        std::string answer;
        options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc), answer);
        if (!answer.empty()) {
            std::cout << answer;
            return 0;
        }
    } catch (const kx::UsageError& error) {
        return kx::ReportUsageError(std::cerr, "kestralix-kiss-server", error, kUsage);
    }

    std::vector<std::string> frames;
    for (const std::string& file : options.files) {
        const std::optional<std::string> content = kx::ReadWholeFile(file);
        if (!content) {
            std::cerr << "kestralix-kiss-server: cannot read " << kx::ShownPath(file) << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
        for (std::string& frame : kx::ReplayFrames(*content)) frames.push_back(std::move(frame));
    }
    if (frames.empty()) {
        std::cerr << "kestralix-kiss-server: no data frames in the files given\n";
        return 1;
    }

    const std::size_t frameCount = frames.size();
    kx::KissReplayServer server(std::move(frames),
                                std::chrono::milliseconds(std::lround(options.interval * 1000)),
                                options.loop);
    if (!server.Listen(static_cast<quint16>(options.port))) {
        std::cerr << "kestralix-kiss-server: cannot listen on 127.0.0.1:" << options.port << ": "
                  << server.ErrorText().toStdString() << "\n";
        return 1;
    }
    std::cout << "kestralix-kiss-server: serving " << frameCount
              << " frames on 127.0.0.1:" << server.Port() << std::endl;
    return app.exec();
}
