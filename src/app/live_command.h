#pragma once
// kestralix-decode --live: the live client without a window, for a ground station that runs
// unattended.

#include <iosfwd>

namespace kx {

struct DecodeOptions;

// Connects to the KISS server of `--live HOST:PORT`, appends each telemetry frame to the day's
// log in --log-dir (default: the window's live log folder) like the window, then writes its
// CSV export line to `out`; relayed messages go to `err` as the message list shows them.
// Ends after --for SECONDS or when the server closes the connection, and stops at once when
// the log or `out` cannot be written (the frame then is not written to `out`). Returns 0 done,
// 1 could not connect, the server went away before SECONDS or a write failed, 2 usage error.
int RunLiveCommand(const DecodeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kx
