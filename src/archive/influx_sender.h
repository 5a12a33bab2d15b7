#pragma once
// Sends line protocol to an InfluxDB server over HTTP (libcurl), in batches, from a thread of
// its own so that a slow or missing server never holds up decoding or reception.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kx {

struct CurlLibrary;

// The write URL that the points are posted to: `url` with "precision=ms" added. Nothing when
// `url` is not an http(s) URL or asks for another precision.
std::optional<std::string> InfluxWriteUrl(const std::string& url);

// `url` without its query, for messages: the query may hold a user name and password.
std::string UrlForMessages(const std::string& url);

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
    static constexpr std::size_t kLiveQueueLines = 100000;

    // `writeUrl` as InfluxWriteUrl made it.
    InfluxSender(std::string writeUrl, Mode mode, std::size_t queueLines = 0);
    ~InfluxSender();
    InfluxSender(const InfluxSender&) = delete;
    InfluxSender& operator=(const InfluxSender&) = delete;

    // Queues one point, its line ended by "\n". Returns false once an import has failed.
    bool Add(std::string line);

    // Sends what is queued and stops the thread. In live mode a server that does not answer
    // gets one last try; the points it does not take are counted as dropped.
    void Finish();

    // Reports for the user (failed posts, the server taking points again) since the last call.
    std::vector<std::string> TakeMessages();

    // Why the import failed, or empty.
    std::string Error() const;
    std::size_t Sent() const;
    std::size_t Dropped() const;

private:
    void Run();
    // Posts `body`; returns an empty text or the reason it failed.
    std::string Post(void* curl, const std::string& body);

    const CurlLibrary* curl_ = nullptr;  // nullptr when libcurl cannot be loaded
    std::string curlMissing_;            // and then why
    const std::string url_;
    const Mode mode_;
    const std::size_t queueLimit_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t inFlight_ = 0;  // lines taken from the queue and not yet accepted
    bool finishing_ = false;
    std::string error_;
    std::vector<std::string> messages_;
    std::size_t sent_ = 0;
    std::size_t dropped_ = 0;
    std::thread worker_;
};

}  // namespace kx
