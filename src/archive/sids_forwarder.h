#pragma once
// Forwards received frames to a telemetry server that speaks SiDS (SatNOGS DB and others):
// one HTTP POST per frame, form-encoded, from a thread of its own so that a slow or missing
// server never holds up decoding or reception. A frame the server takes (2xx) is done; one it
// refuses (4xx) is counted and not sent again; one it cannot take now (5xx, a timeout, no
// connection) is sent again after the back-off's waits, and the frames after it wait in order.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/http_client.h"
#include "sources/reconnect_delay.h"

namespace kx {

// What the station says of itself with every frame.
struct SidsStation {
    long norad = 0;
    std::string callsign;
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    std::string version;   // the program's version
};

// "2.35000E", "48.85000N": the form SiDS servers read.
std::string SidsLongitudeText(double degrees);
std::string SidsLatitudeText(double degrees);

// The form-encoded body of one frame received at `rxMillis` (UTC).
std::string SidsFormBody(const SidsStation& station, std::string_view frame, std::int64_t rxMillis);

// The waits between tries of a frame the server could not take.
struct SidsRetry {
    ReconnectDelay::Duration first = ReconnectDelay::kShortest;
    ReconnectDelay::Duration longest = ReconnectDelay::kLongest;
    int tries = 6;  // files: the tries of one frame before the server is given up
};

class SidsForwarder {
public:
    using Clock = std::chrono::steady_clock;

    enum class Mode {
        // Files: Add waits while the queue is full; a server that cannot take a frame after
        // every try of the back-off is given up, with the frames left.
        Files,
        // Live reception: a server that cannot take frames is tried again for as long as the
        // run lasts; when the queue is full the oldest frames are dropped and counted.
        Live,
    };

    static constexpr std::size_t kQueueFrames = 10000;
    // How long a live run's stop still sends what is queued.
    static constexpr auto kStopTime = std::chrono::seconds(3);

    SidsForwarder(std::string url, SidsStation station, Mode mode,
                  std::size_t queueFrames = kQueueFrames, SidsRetry retry = {});
    ~SidsForwarder();
    SidsForwarder(const SidsForwarder&) = delete;
    SidsForwarder& operator=(const SidsForwarder&) = delete;

    void Add(std::string_view frame, std::int64_t rxMillis);

    // Sends what is queued and stops the thread: files until every frame is taken, refused or
    // given up; with `giveUpAt` the frames still queued then are given up.
    void Finish(std::optional<Clock::time_point> giveUpAt = std::nullopt);
    // The same without waiting: Done() tells when the thread has ended, and Finish then
    // returns at once.
    void BeginFinish(std::optional<Clock::time_point> giveUpAt = std::nullopt);
    bool Done() const { return done_; }

    // Reports for the user since the last call.
    std::vector<std::string> TakeMessages();

    const std::string& Url() const { return url_; }
    std::size_t Accepted() const;
    std::size_t Refused() const;
    // Frames given up or dropped: the server could not take them.
    std::size_t Lost() const;

private:
    void Run();
    // Drops every frame queued; the caller holds the lock.
    void LoseQueue();
    // Nothing is sent after `at` (an earlier time given before stays); the caller holds the
    // lock.
    void GiveUpAt(Clock::time_point at);

    const std::string url_;
    const SidsStation station_;
    const Mode mode_;
    const std::size_t queueLimit_;
    const SidsRetry retry_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;  // form bodies, the one being sent at the front
    bool sending_ = false;
    bool finishing_ = false;
    bool givenUp_ = false;  // files: the server is given up; frames added are lost at once
    std::optional<Clock::time_point> giveUpAt_;
    std::vector<std::string> messages_;
    std::map<long, std::size_t> refusedByStatus_;
    std::size_t accepted_ = 0;
    std::size_t refused_ = 0;
    std::size_t lost_ = 0;
    std::atomic<bool> done_{false};
    HttpConnection connection_{"SiDS"};
    std::thread worker_;
};

}  // namespace kx
