/*
 * Declares kestralix-kiss-server's options as a table under one mode, kServe. The handler of each
 * entry checks its value and stores it in KissServerOptions, and a failed check throws UsageError.
 * The program description is built once, on first use.
 */
#include "app/kiss_server_options.h"

#include "util/number_parse.h"

namespace kx {

namespace {

constexpr ModeSet kServe = 1;

void TakePort(KissServerOptions& options, const std::string& value) {
    const auto port = ParsePort(value, 0);
    // Rejects the value before anything is stored, so the default port 8001 stays.
    if (!port) throw UsageError{"not a port number: " + value};
    options.port = *port;
}

void TakeInterval(KissServerOptions& options, const std::string& value) {
    const auto seconds = ParseFiniteNumber(value);
    // At least a millisecond, at most a day.
    if (!seconds || *seconds < 0.001 || *seconds > 86400) {
        throw UsageError{"--interval needs seconds from 0.001 to 86400, not " + value};
    }
    options.interval = *seconds;
}

// --loop takes no value, so its handler ignores the string it is given.
constexpr OptionSpec<KissServerOptions> kOptions[] = {
    {"--port", "P", kServe, "the port to listen on (default 8001); 0 takes any free port",
     TakePort},
    {"--interval", "SECONDS", kServe, "the time between two frames, 0.001 to 86400 (default 1)",
     TakeInterval},
    {"--loop", "", kServe, "start again with the first frame after the last",
     [](KissServerOptions& options, const std::string&) { options.loop = true; }},
};

const UsagePage kUsage{
    {{kServe, "kestralix-kiss-server", "FILE..."}},
    "\n"
    "Serves the data frames of KISS logs (.kss) over TCP on 127.0.0.1, as a KISS modem\n"
    "would: every client that connects gets the frames from the first, one every SECONDS,\n"
    "each between its own FENDs; timestamp frames are left out. After the last frame the\n"
    "connection is closed. The port in use is printed at start.\n",
    "--help shows this text, --version the version.\n"};

const ModeEntry kModes[] = {{kServe, "", "", &kUsage}};

}  // namespace

const ProgramOptions<KissServerOptions>& KissServerProgramOptions() {
    // Built on the first call; later calls return the same object.
    static const ProgramOptions<KissServerOptions> program{"kestralix-kiss-server", kOptions,
                                                           kModes};
    return program;
}

}  // namespace kx
