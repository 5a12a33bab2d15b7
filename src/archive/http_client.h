#pragma once
// One HTTP connection through libcurl (curl_library.h): requests go one after the other over
// the same handle, so the connection to a server is kept open between them. The InfluxDB
// sender, the SatNOGS DB client and the SiDS forwarder all speak HTTP through this.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/failure.h"

namespace kx {

struct CurlLibrary;

struct HttpRequest {
    std::string url = {};
    // Without a body the request is a GET, with one (even empty, see `post`) a POST.
    bool post = false;
    std::string_view body = {};
    std::vector<std::string> headers = {};  // "Name: value"
    long timeoutSeconds = 60;
    // Keep at most this many bytes of the answer's body; beyond that the request fails.
    std::size_t longestBody = 500;
    // Cut the body kept to `longestBody` instead of failing (for messages).
    bool cutLongBody = true;
    // A stop signal (SIGINT, SIGTERM) cuts the request off at once.
    bool endsOnStopSignal = false;
    // Asked about once a second while the request is in progress: true cuts it off.
    std::function<bool()> cutOff = {};
};

struct HttpAnswer {
    // Empty when an answer came (of any status); otherwise why none came (no connection, a
    // connection cut, a timeout).
    Failure failure;
    long status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case

    // The value of the header `lowerCaseName`, or empty.
    std::string Header(std::string_view lowerCaseName) const;
};

// Whether `url` is an http:// or https:// URL without blanks or control characters.
bool IsHttpUrl(std::string_view url);

// `url` for messages, without what may hold a user name and password: its query and the
// "user:password@" before its host.
std::string UrlForMessages(const std::string& url);

// The answer's text on one line, cut to a readable length.
std::string OneLine(std::string text);

class HttpConnection {
public:
    using Clock = std::chrono::steady_clock;

    // `name` goes before the URL in failures ("SatNOGS DB", "InfluxDB").
    explicit HttpConnection(std::string name);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    HttpAnswer Perform(const HttpRequest& request);

    // A request in progress (or started later) is cut off at `at`; libcurl looks at the time
    // about once a second. Safe from any thread.
    void GiveUpAt(Clock::time_point at) { giveUpAt_ = at.time_since_epoch().count(); }

    // Whether the request in progress is to be cut off now (libcurl's progress callback asks).
    bool CutOff() const;

private:
    std::string name_;
    const CurlLibrary* curl_ = nullptr;  // nullptr when libcurl cannot be loaded
    std::string curlMissing_;            // and then why
    void* handle_ = nullptr;
    std::atomic<Clock::rep> giveUpAt_{Clock::time_point::max().time_since_epoch().count()};
    const HttpRequest* current_ = nullptr;  // the request in progress
};

}  // namespace kx
