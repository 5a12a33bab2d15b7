#pragma once
// kestralix-decode --live's source: the frames a KISS server sends over TCP, received with
// poll() through the KissConnection the window's client also uses. Each frame is handled as
// the window handles it (sources/live_frame_handler.h): appended to the day's log first, then
// decoded; a frame that does not reach the log is not decoded, and the run ends.

#include <optional>
#include <string>

#include "sources/frame_source.h"
#include "sources/live_frame_handler.h"
#include "sources/reconnect_delay.h"

namespace kx {

struct KissServerSettings {
    std::string host;
    int port = 0;
    std::optional<double> seconds;  // the run ends after this long; none: when the server does
    bool reconnect = false;         // a failed attempt or lost connection is tried again
    ReconnectDelay delay;           // the waits between attempts
    LiveLogSettings log;            // the folder must exist
};

class KissServerSource : public FrameSource {
public:
    explicit KissServerSource(KissServerSettings settings) : settings_(std::move(settings)) {}

    bool Live() const override { return true; }
    // The log folder must take the log: every frame decoded must be in it.
    Failure Prepare(Session& session) override;
    std::string Names() const override { return Server(); }
    // Ends when the run's time is over, the server closes the connection (without
    // reconnecting), `run` says stop, or a frame could not be logged. Fails when the server
    // could not be reached, went away before the run's time was over or the connection was
    // lost (without reconnecting), or a frame could not be logged.
    Failure Feed(FrameRouter& router, SourceRun& run) override;

private:
    std::string Server() const { return settings_.host + ":" + std::to_string(settings_.port); }

    KissServerSettings settings_;
};

}  // namespace kx
