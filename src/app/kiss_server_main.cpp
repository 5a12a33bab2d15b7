// kestralix-kiss-server [--port P] [--interval SECONDS] [--loop] FILE...

#include <QCoreApplication>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/kiss_replay_server.h"
#include "app/kiss_server_options.h"
#include "util/input_file.h"

// Reads every FILE in the order given into one list of data frames and serves that list on
// localhost until the event loop ends. A usage error goes through ReportUsageError. An unreadable
// file, or files with no data frames at all, end the run with status 1 before anything listens.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const kx::ProgramOptions<kx::KissServerOptions>& program = kx::KissServerProgramOptions();
    kx::KissServerOptions options;
    try {
        kx::ReadCommandLine<kx::KissServerOptions> read =
            kx::ReadArguments(program, std::vector<std::string>(argv + 1, argv + argc));
        if (!read.answer.empty()) {
            std::cout << read.answer;
            return 0;
        }
        options = std::move(read.options);
        options.files = std::move(read.operands);
        // FILE operands are required but are not in the option table, so they are checked here.
        if (options.files.empty()) throw kx::UsageError{"no FILE given"};
    } catch (const kx::UsageError& error) {
        return kx::ReportUsageError(std::cerr, program.program, error,
                                    kx::UsageText(program, program.modes.front().mode));
    }

    std::vector<std::string> frames;
    for (const std::string& file : options.files) {
        // Read as kestralix-decode reads its inputs, and refused with the same reasons.
        kx::InputFile input = kx::InputFile::Open(file);
        std::string content;
        // An empty block ends the reading, whether at the end of the file or on an error; Failed()
        // tells the two apart.
        for (std::string_view block = input.ReadNext(); !block.empty(); block = input.ReadNext()) {
            content += block;
        }
        if (input.Failed()) {
            std::cerr << "kestralix-kiss-server: " << input.Error().Text() << "\n";
            return 1;
        }
        for (std::string& frame : kx::ReplayFrames(content)) frames.push_back(std::move(frame));
    }
    if (frames.empty()) {
        std::cerr << "kestralix-kiss-server: no data frames in the files given\n";
        return 1;
    }

    // Counted before the frames are moved into the server.
    const std::size_t frameCount = frames.size();
    // For example, --interval 0.25 gives 250 ms. TakeInterval keeps the value between 0.001 and
    // 86400, so the result is between 1 and 86400000 ms.
    kx::KissReplayServer server(std::move(frames),
                                std::chrono::milliseconds(std::lround(options.interval * 1000)),
                                options.loop);
    if (!server.Listen(static_cast<quint16>(options.port))) {
        std::cerr << "kestralix-kiss-server: cannot listen on 127.0.0.1:" << options.port << ": "
                  << server.ErrorText() << "\n";
        return 1;
    }
    // With --port 0 this prints the port the system chose.
    std::cout << "kestralix-kiss-server: serving " << frameCount
              << " frames on 127.0.0.1:" << server.Port() << std::endl;
    return app.exec();
}
