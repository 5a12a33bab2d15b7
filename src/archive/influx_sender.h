#pragma once
// Sends line protocol to an InfluxDB server over HTTP (libcurl), in batches, from a thread of
// its own so that a slow or missing server never holds up decoding or reception.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/http_client.h"
#include "util/failure.h"

namespace kx {

// The write URL that the points are posted to: `url` with "precision=ms" added. Nothing when
// `url` is not an http(s) URL, holds a blank, a control character or a fragment ("#"), or
// asks for another precision (its parameters read percent-decoded, as the server reads them).
std::optional<std::string> InfluxWriteUrl(const std::string& url);

class InfluxSender {
public:
    enum class Mode {
        // Files: Add waits while the queue is full; the first failed post ends the run.
        Import,
        // Live reception: a failed post is retried, with growing pauses, while new points
        // queue up; when the queue is full the oldest points are dropped and counted.
        Live,
    };

    static constexpr std::size_t kBatchLines = 5000;
    // The live queue's bounds: a point takes about 2.2 KB, so the bytes bound comes first
    // (about 30,000 points). The batch being sent (at most kBatchLines) is not counted.
    static constexpr std::size_t kLiveQueueLines = 100000;
    static constexpr std::size_t kLiveQueueBytes = 64u << 20;

    // `writeUrl` as InfluxWriteUrl made it. `queueBytes` bounds a live queue's lines' bytes.
    InfluxSender(std::string writeUrl, Mode mode, std::size_t queueLines = 0,
                 std::size_t queueBytes = kLiveQueueBytes);
    ~InfluxSender();
    InfluxSender(const InfluxSender&) = delete;
    InfluxSender& operator=(const InfluxSender&) = delete;

    // Queues one point, its line ended by "\n". Returns false once an import has failed.
    bool Add(std::string line);

    using Clock = std::chrono::steady_clock;

    // How long a run stopped by a signal still sends what is queued (a post in progress is cut
    // off then; libcurl looks at the time about once a second).
    static constexpr auto kStopFlushTime = std::chrono::milliseconds(1000);

    // Sends what is queued and stops the thread. In live mode a server that does not answer
    // gets one last try; the points it does not take are counted as dropped. With `giveUpAt`
    // (a stop signal came), the post in progress is cut off at that time and what is still
    // queued then is dropped, in both modes.
    void Finish(std::optional<Clock::time_point> giveUpAt = std::nullopt);

    // Reports for the user (failed posts, the server taking points again) since the last call.
    std::vector<std::string> TakeMessages();

    // Why the import failed, or empty.
    Failure Error() const;
    // Points the server acknowledged.
    std::size_t Sent() const;
    std::size_t Dropped() const;

private:
    struct PostOutcome {
        Failure failure;  // empty when the server took the points
        long status = 0;  // the server's HTTP status, when it answered
        // The points a partial write left out ("dropped=N"), the others being stored.
        std::optional<std::size_t> partialWriteDropped;

        // A 4xx answer other than "too many requests" or "timeout": the server refuses these
        // points and would refuse them again.
        bool Refused() const { return status / 100 == 4 && status != 408 && status != 429; }
    };

    void Run();
    // Posts `body`.
    PostOutcome Post(const std::string& body);

    const std::string url_;
    const Mode mode_;
    const std::size_t queueLimit_;
    const std::size_t queueByteLimit_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t queueBytes_ = 0;  // the capacity of the queued lines
    std::size_t inFlight_ = 0;    // lines taken from the queue and not yet accepted
    bool finishing_ = false;
    Failure error_;
    std::vector<std::string> messages_;
    std::size_t sent_ = 0;
    std::size_t dropped_ = 0;
    bool refusalSaid_ = false;  // a live batch refused by the server was reported
    // When a post in progress is cut off, as Clock ticks; read while a post is in progress.
    std::atomic<Clock::rep> giveUpAt_{Clock::time_point::max().time_since_epoch().count()};
    // Used by the thread only.
    HttpConnection connection_{"InfluxDB"};
    std::thread worker_;
};

}  // namespace kx
