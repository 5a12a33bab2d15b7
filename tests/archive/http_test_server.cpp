/*
 * Runs a loopback HTTP/1.1 server on one background thread for tests. The constructor opens the
 * listener and then starts Serve. Serve polls the listener and every open connection with a 20 ms
 * timeout, accepts new clients and appends their bytes to a per-connection buffer. TakeRequest
 * cuts whole requests off the front of that buffer; each one is optionally recorded under the
 * mutex, handed to the handler, and answered on the same connection. The destructor sets stopping_
 * and joins the thread. Serve closes its connections as it leaves, and the destructor then closes
 * the listener. FormFields is a separate helper for decoding form bodies.
 */
#include "http_test_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

#include "test_support.h"

namespace kx::test {

namespace {

// `number` is the connection's place in accept order, starting at 1 and taken from connections_.
struct Connection {
    int fd;
    int number;
    std::string pending;  // bytes read and not yet a whole request
};

// Header names are stored in lower case so lookups such as "content-length" ignore case. The cast
// to unsigned char keeps negative chars valid for tolower.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes one whole request from the front of `pending`, if there is one.
bool TakeRequest(std::string& pending, HttpTestRequest& request) {
    // Until the blank line that ends the head has arrived, nothing is parsed and `pending` is left
    // untouched.
    const auto end = pending.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const std::string head = pending.substr(0, end);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto space = requestLine.find(' ');
    request.method = requestLine.substr(0, space);
    // The target lies between the first and the last space of the request line, so "GET /a?b
    // HTTP/1.1" gives "/a?b".
    request.target = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
    request.headers.clear();
    // Walks the header lines after the request line; the last one ends where lineEnd becomes npos.
    // Lines without a colon are skipped.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        request.headers[Lower(line.substr(0, colon))] = value;
    }
    // Without a Content-Length header the body is empty.
    std::size_t length = 0;
    if (const auto found = request.headers.find("content-length"); found != request.headers.end())
        length = std::stoul(found->second);
    // If the whole body has not arrived yet, the function returns false and keeps the bytes, so a
    // later read can complete the request.
    if (pending.size() < end + 4 + length) return false;
    request.body = pending.substr(end + 4, length);
    // Removing exactly one request leaves any pipelined request that follows at the front for the
    // next call.
    pending.erase(0, end + 4 + length);
    return true;
}

// Codes not listed get the phrase "Status", so 204 is sent as "HTTP/1.1 204 Status".
std::string ReasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace

HttpTestServer::HttpTestServer(Handler handler, bool keepRequests)
    : handler_(std::move(handler)), keepRequests_(keepRequests) {
    // The thread starts only after the listener exists, because Serve uses listener_ at once.
    listener_ = ListenOnLoopback(16, port_);
    thread_ = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
    // Serve checks stopping_ after each poll of at most 20 ms, so the join waits about that long
    // unless a handler is still running or sleeping.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpTestRequest> HttpTestServer::Requests() const {
    // Returns a copy taken under the lock, because the server thread appends to requests_ at the
    // same time.
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpTestServer::Serve() {
    std::vector<Connection> connections;
    while (!stopping_) {
        // Entry 0 is the listener, and entry i belongs to connections[i - 1]. A connection
        // accepted in this round is appended after the list is built, so it is polled from the
        // next round and the indices stay aligned.
        std::vector<pollfd> waits{{listener_, POLLIN, 0}};
        for (const Connection& c : connections) waits.push_back({c.fd, POLLIN, 0});
        // A timeout or a poll error just loops back to check stopping_.
        if (::poll(waits.data(), waits.size(), 20) <= 0) continue;
        if (waits[0].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) connections.push_back({fd, ++connections_, {}});
        }
        // Closed descriptors are collected and only removed after the loop, so erasing does not
        // shift connections while waits is still being walked.
        std::vector<int> closed;
        for (std::size_t i = 1; i < waits.size(); ++i) {
            // Hang-ups and errors are read too, so that read returns 0 or -1 and the connection
            // gets closed.
            if (!(waits[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Connection& c = connections[i - 1];
            char buffer[65536];
            const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
            if (n <= 0) {
                closed.push_back(c.fd);
                continue;
            }
            c.pending.append(buffer, static_cast<std::size_t>(n));
            HttpTestRequest request;
            // A single read may bring several requests, or only part of one.
            while (TakeRequest(c.pending, request)) {
                // `request` is reused. TakeRequest overwrites every field except `connection`,
                // which is set here.
                request.connection = c.number;
                // The request is recorded before the handler runs, so requests that get cut still
                // appear in Requests().
                if (keepRequests_) {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                const HttpTestResponse response = handler_(request);
                // The delay sleeps on the server thread, which holds up every connection and the
                // stop check as well.
                if (response.delay.count() > 0) std::this_thread::sleep_for(response.delay);
                // The connection is closed without an answer, and any requests still pending on it
                // are dropped.
                if (response.cut) {
                    closed.push_back(c.fd);
                    break;
                }
                // Content-Length is always derived from the body, and the handler's headers are
                // appended after it. The connection stays open for further requests.
                std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " +
                                   ReasonOf(response.status) +
                                   "\r\nContent-Length: " + std::to_string(response.body.size()) +
                                   "\r\n";
                for (const auto& [name, value] : response.headers)
                    text += name + ": " + value + "\r\n";
                text += "\r\n" + response.body;
                // MSG_NOSIGNAL turns a write to a vanished client into an error return instead of
                // SIGPIPE.
                if (::send(c.fd, text.data(), text.size(), MSG_NOSIGNAL) < 0) {
                    closed.push_back(c.fd);
                    break;
                }
            }
        }
        for (const int fd : closed) {
            ::close(fd);
            std::erase_if(connections, [fd](const Connection& c) { return c.fd == fd; });
        }
    }
    for (const Connection& c : connections) ::close(c.fd);
}

// Splits the body on '&' and each pair at its first '='. For example, "a=1+2&b=%41" gives a = "1
// 2" and b = "A". A pair without '=' becomes a name with an empty value, so an empty body yields
// one entry with an empty name.
std::map<std::string, std::string> FormFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        const auto end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const auto equals = pair.find('=');
        std::string value;
        const std::string raw = equals == std::string::npos ? "" : pair.substr(equals + 1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '+') {
                value += ' ';
            } else if (raw[i] == '%' && i + 2 < raw.size()) {
                value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                value += raw[i];
            }
        }
        fields[pair.substr(0, equals)] = value;
        // Once `end` reaches body.size(), start moves past it and the loop ends.
        start = end + 1;
    }
    return fields;
}

}  // namespace kx::test
