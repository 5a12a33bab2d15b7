#pragma once
// A small real HTTP/1.1 server on 127.0.0.1 (a free port) for the network tests and the
// benchmark: each request is answered by the test's handler, on the server's thread, over
// kept-alive connections. A handler can also cut the connection without an answer.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kx::test {

struct HttpTestRequest {
    std::string method;
    std::string target;                          // "/api/telemetry/?satellite=1"
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    int connection = 0;  // which accepted connection it came on, from 1
};

struct HttpTestResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers = {};
    std::string body = {};
    bool cut = false;                    // close the connection instead of answering
    std::chrono::milliseconds delay{0};  // wait before answering
};

class HttpTestServer {
public:
    using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

    // `keepRequests`: keep each request for Requests() (a benchmark does not).
    explicit HttpTestServer(Handler handler, bool keepRequests = true);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string Url(const std::string& path = "/") const;
    std::vector<HttpTestRequest> Requests() const;
    int Connections() const { return connections_; }

private:
    void Serve();

    Handler handler_;
    const bool keepRequests_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<HttpTestRequest> requests_;
    std::thread thread_;
};

// The fields of a form-encoded body, decoded ("+" is a blank, %XX a byte).
std::map<std::string, std::string> FormFields(const std::string& body);

}  // namespace kx::test
