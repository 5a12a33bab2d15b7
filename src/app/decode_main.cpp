#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/headless_command.h"
#include "archive/curl_library.h"
#include "util/stop_signal.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // Nothing may end the program with an uncaught exception: a failure is a message and
    // status 1.
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        kx::CatchStopSignals();
        // libcurl's set-up is not thread-safe, so it runs here, before any thread starts, for
        // the runs that may post to InfluxDB (the others do not load it at all).
        if (std::any_of(args.begin(), args.end(), [](const std::string& arg) {
                return arg == "--influx" || arg.starts_with("--influx=");
            })) {
            std::string notLoaded;  // reported by the sender when it posts
            kx::LoadCurlLibrary(notLoaded);
        }
        return kx::RunDecodeCommand(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "kestralix-decode: out of memory\n";
    } catch (const std::exception& error) {
        std::cerr << "kestralix-decode: " << error.what() << "\n";
    }
    return 1;
}
