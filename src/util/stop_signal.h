#pragma once
// SIGINT, SIGTERM and SIGHUP (the terminal or the session went away) as a request to stop: the
// program stops reading, makes lasting or rolls back what it was doing, reports what was and was
// not stored or sent, and exits. A second signal ends it at once.

#include <string>

namespace kx {

// Installs the handlers. Blocking calls (a read, a poll) return EINTR on the signal instead of
// going on, so the program sees the request at once.
void CatchStopSignals();

// Called first by every thread the program starts: the stop signals then reach the main
// thread, whose blocked read or poll they interrupt.
void KeepStopSignalsFromThisThread();

// The signal that asked to stop, or 0.
int StopSignal();

// "SIGINT", "SIGTERM" or "SIGHUP", for messages.
std::string StopSignalName(int signal);

// The exit status of a run stopped by `signal`: 128 + its number, as the shell reports a
// program the signal ended.
inline int StoppedStatus(int signal) {
    return 128 + signal;
}

}  // namespace kx
