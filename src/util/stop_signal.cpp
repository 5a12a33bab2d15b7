#include "util/stop_signal.h"

#include <signal.h>

#include <atomic>

namespace kx {

namespace {

// Read by the sender threads too (an InfluxDB post gives up on a stop): an atomic rather than
// a volatile sig_atomic_t, which is only safe within the thread the signal interrupts. A
// lock-free atomic may be set from a signal handler.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
    if (stopSignal != 0) {
        // The second signal: ended at once, as if nothing had caught it.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    stopSignal = signal;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or poll returns EINTR
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A program started under nohup keeps ignoring the hangup, as it was asked to.
    struct sigaction hangup {};
    if (::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN) {
        ::sigaction(SIGHUP, &action, nullptr);
    }
}

void KeepStopSignalsFromThisThread() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
}

int StopSignal() {
    return stopSignal.load();
}

std::string StopSignalName(int signal) {
    return signal == SIGINT    ? "SIGINT"
           : signal == SIGTERM ? "SIGTERM"
           : signal == SIGHUP  ? "SIGHUP"
                               : "signal " + std::to_string(signal);
}

}  // namespace kx
