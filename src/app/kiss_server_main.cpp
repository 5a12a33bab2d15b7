// kestralix-kiss-server FILE... [--port P] [--interval SECONDS] [--loop]

#include <QCoreApplication>
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/kiss_replay_server.h"
#include "config/version.h"
#include "util/file_io.h"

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

template <typename Number>
std::optional<Number> ParseNumber(const std::string& text) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int UsageError(const std::string& message) {
    std::cerr << "kestralix-kiss-server: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> files;
    int port = kDefaultPort;
    double interval = 1;
    bool loop = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "kestralix-kiss-server " << kx::kProgramVersionText << "\n";
            return 0;
        }
        if (arg == "--loop") {
            loop = true;
        } else if (arg == "--port" || arg == "--interval") {
            if (i + 1 >= args.size()) return UsageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--port") {
                const auto number = ParseNumber<int>(value);
                if (!number || *number < 0 || *number > 65535) {
                    return UsageError("not a port number: " + value);
                }
                port = *number;
            } else {
                const auto number = ParseNumber<double>(value);
                // At least a millisecond, at most a day.
                if (!number || !std::isfinite(*number) || *number < 0.001 || *number > 86400) {
                    return UsageError("--interval needs seconds from 0.001 to 86400, not " + value);
                }
                interval = *number;
            }
        } else if (arg.starts_with("-") && arg != "-") {
            return UsageError("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return UsageError("no FILE given");

    std::vector<std::string> frames;
    for (const std::string& file : files) {
        const std::optional<std::string> content = kx::ReadWholeFile(file);
        if (!content) {
            std::cerr << "kestralix-kiss-server: cannot read " << file << "\n";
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
                                std::chrono::milliseconds(std::lround(interval * 1000)), loop);
    if (!server.Listen(static_cast<quint16>(port))) {
        std::cerr << "kestralix-kiss-server: cannot listen on 127.0.0.1:" << port << ": "
                  << server.ErrorText().toStdString() << "\n";
        return 1;
    }
    std::cout << "kestralix-kiss-server: serving " << frameCount
              << " frames on 127.0.0.1:" << server.Port() << std::endl;
    return app.exec();
}
