/*
 * Supplies the archive tests with text and CSV helpers, a process spawner, a free-port finder,
 * SQLite and libcurl clients, and three local servers. InfluxServer writes a config into its
 * temporary folder, spawns influxd on two free ports and polls /ping until the server answers or
 * exits; its destructor stops the server with SIGTERM and then SIGKILL. KissFrameServer and
 * RecordingHttpServer each get a loopback listener in the constructor and run one thread that the
 * destructor joins. RecordingHttpServer's thread shares the recorded bodies and targets with
 * callers under mutex_, and it stops once stopping_ is set. Query is built on HttpRequest and
 * CsvRows, and RandomTelemetryLog is built on RandomTelemetryLogAt.
 */
#include "archive_test_support.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>

#include "decode/clock.h"
#include "decode/number_text.h"
#include "decode/session.h"
#include "sources/kiss_log_reader.h"

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace kx::test {

namespace {

constexpr const char* kInfluxProgram = "/usr/bin/influxd";

// libcurl write callback: appends each chunk of size times count bytes to the std::string behind
// the user pointer and returns that count, since returning less makes libcurl abort the transfer.
std::size_t KeepText(char* data, std::size_t size, std::size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

}  // namespace

// Counts '\n' characters, so a last line without one is not counted: "a\nb" gives 1.
int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // The search restarts one past each match, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

pid_t Spawn(std::vector<std::string> args, const std::string& in, const std::string& out,
            const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions open these paths in the child as its stdin, stdout and stderr; out and err
    // are created or truncated with mode 0644.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // argv points into the buffers of args itself, which is why args is taken by value and not as
    // const.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] must be a path to the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

std::string RandomTelemetryLog(int frames, std::int64_t firstMillis, std::int64_t stepMillis,
                               unsigned seed) {
    std::vector<std::int64_t> times;
    // The product is 64-bit because stepMillis is: 3 frames from 1000 with step 1000 give 1000,
    // 2000 and 3000.
    for (int n = 0; n < frames; ++n) times.push_back(firstMillis + n * stepMillis);
    return RandomTelemetryLogAt(times, seed);
}

std::string RandomTelemetryLogAt(const std::vector<std::int64_t>& rxMillis, unsigned seed) {
    // One generator runs through all frames, so frame n's 101 bytes depend only on the seed and n;
    // two logs with the same seed but different times carry the same frames.
    std::mt19937 random(seed);
    std::string log;
    for (const std::int64_t millis : rxMillis) {
        std::string frame(101, '\0');
        for (char& b : frame) b = static_cast<char>(random() & 0xFF);
        log += TimestampFrame(ReceptionTimestampText(UtcMillis{millis}));
        log += KissDataFrame(frame);
    }
    return log;
}

std::vector<std::vector<std::string>> CsvRows(const std::string& text, char separator) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A CR LF line end loses its CR here, before the empty-line test, so "\r\n" alone counts
        // as empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.empty()) continue;
        // Only one trailing separator is dropped: "a;;b;" gives {"a", "", "b"}, and "a;;" gives
        // {"a", ""}.
        if (line.back() == separator) line.pop_back();
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = line.find(separator, from);
            fields.push_back(
                line.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos) break;
            from = at + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::vector<std::vector<std::string>> SqliteRows(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // The handle is closed even on failure because sqlite3_open_v2 can allocate one when it fails.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        // The message is copied before the close, since its storage belongs to db.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string>& row = rows.emplace_back();
        // INTEGER and TEXT columns fall to the default case, where sqlite3_column_text gives an
        // integer as its decimal text.
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            switch (sqlite3_column_type(statement, c)) {
                case SQLITE_NULL: row.push_back("NULL"); break;
                case SQLITE_FLOAT:
                    row.push_back(DefaultNumberText(sqlite3_column_double(statement, c), "."));
                    break;
                case SQLITE_BLOB: {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
                    row.push_back(HexBytesText(std::string_view(
                        bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, c)))));
                    break;
                }
                default:
                    row.emplace_back(
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
            }
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

void SqliteExecute(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    char* message = nullptr;
    // The && runs sqlite3_exec only after a successful open; sqlite3_exec runs every statement in
    // sql, and sqlite3_open creates the file if it is missing.
    const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    // The message is copied before it is freed; sqlite3_free accepts null when there is no
    // message.
    const std::string reason = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (!done) throw std::runtime_error("sqlite: " + reason);
}

int FreeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding port 0 lets the kernel pick a port, and getsockname reads it back; once the socket
    // is closed, another process may take the port before the caller does.
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

long HttpRequest(const std::string& url, const std::string* postBody, std::string& answer,
                 const std::vector<std::string>& headers) {
    CURL* curl = curl_easy_init();
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepText);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // Setting POSTFIELDS makes libcurl POST, even with an empty body; without postBody the request
    // is a GET. The explicit size lets the body hold zero bytes.
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
    }
    long status = 0;
    // status stays 0 when the transfer fails, for example when the connection is refused or the 30
    // s timeout passes.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return status;
}

bool InfluxServer::Available() {
    // Checks only that the program can be executed, not that it starts.
    return ::access(kInfluxProgram, X_OK) == 0;
}

InfluxServer::InfluxServer() {
    httpPort_ = FreeLocalPort();
    // The second port becomes the RPC bind-address, so two servers in one test run never share
    // ports.
    const int rpcPort = FreeLocalPort();
    const std::string folder = dir_.Path().string();
    const std::string config = dir_.File("influxd.conf");
    WriteBytes(config,
               "reporting-disabled = true\n"
               "bind-address = \"127.0.0.1:" +
                   std::to_string(rpcPort) +
                   "\"\n"
                   "[meta]\n  dir = \"" +
                   folder +
                   "/meta\"\n"
                   "[data]\n  dir = \"" +
                   folder +
                   "/data\"\n"
                   "  wal-dir = \"" +
                   folder +
                   "/wal\"\n"
                   "  query-log-enabled = false\n"
                   "[monitor]\n  store-enabled = false\n"
                   "[continuous_queries]\n  enabled = false\n"
                   "[http]\n  bind-address = \"127.0.0.1:" +
                   std::to_string(httpPort_) +
                   "\"\n"
                   "  log-enabled = false\n");
    // stdin is /dev/null; stderr goes to influxd.log, which Log reads.
    pid_ = Spawn({kInfluxProgram, "run", "-config", config}, "/dev/null", dir_.File("influxd.out"),
                 dir_.File("influxd.log"));
    // If the spawn failed, running_ stays false and pid_ stays -1, so the destructor does nothing.
    if (pid_ < 0) return;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::string answer;
        // /ping answers 204 once the server is ready; a failed request gives status 0, and the
        // loop tries again after 100 ms for up to 30 s.
        if (HttpRequest(BaseUrl() + "/ping", nullptr, answer) == 204) {
            running_ = true;
            return;
        }
        // If the child has exited, waitpid has reaped it, and pid_ becomes -1 so that the
        // destructor never signals a reaped pid. After a timeout, pid_ is kept so the destructor
        // still stops the server.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

InfluxServer::~InfluxServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Up to 100 checks 100 ms apart give the server about 10 s to stop before SIGKILL and a
    // blocking waitpid that reaps it.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string InfluxServer::Log() const {
    return ReadBytes(dir_.File("influxd.log"));
}

std::vector<std::vector<std::string>> InfluxServer::Query(const std::string& database,
                                                          const std::string& q) {
    CURL* curl = curl_easy_init();
    // The curl handle is used only to percent-escape q for the URL.
    char* escaped = curl_easy_escape(curl, q.c_str(), static_cast<int>(q.size()));
    const std::string url = BaseUrl() + "/query?epoch=ms&db=" + database + "&q=" + escaped;
    curl_free(escaped);
    curl_easy_cleanup(curl);
    std::string answer;
    const std::string body;
    // Statements that do not start with "SELECT" go as a POST with an empty body, since InfluxDB
    // 1.x refuses state-changing statements such as CREATE DATABASE over GET; a lower-case select
    // is posted too.
    const long status = HttpRequest(url, q.starts_with("SELECT") ? nullptr : &body, answer,
                                    {"Accept: application/csv"});
    if (status != 200)
        throw std::runtime_error("query answered " + std::to_string(status) + ": " + answer);
    // The Accept header asks for CSV, which is parsed with a ',' separator; epoch=ms makes its
    // times milliseconds.
    return CsvRows(answer, ',');
}

KissFrameServer::KissFrameServer(int frames, std::chrono::milliseconds interval, int copies,
                                 std::string last) {
    listener_ = ListenOnLoopback(1, port_);
    thread_ = std::thread([this, frames, interval, copies, last = std::move(last)] {
        client_ = ::accept(listener_, nullptr, nullptr);
        // The loop runs frames + 1 times when last is given, and it stops early if accept failed.
        for (int n = 0; n < frames + (last.empty() ? 0 : 1) && client_ >= 0; ++n) {
            std::string frame = ZeroFrame();
            // Frame n carries n as high and low bytes: n = 300 gives 1 and 44.
            SetFrameBytes(frame, 13, {n >> 8, n & 0xFF});
            if (n == frames) frame = last;
            std::string bytes;
            // All copies go out in one send, back to back.
            for (int c = 0; c < copies; ++c) bytes += KissDataFrame(frame);
            // No SIGPIPE for the test when the program has gone.
            if (::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) break;
            std::this_thread::sleep_for(interval);
        }
    });
}

KissFrameServer::~KissFrameServer() {
    // The join comes first, so client_ is read only after the thread has finished with it.
    thread_.join();
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
}

RecordingHttpServer::RecordingHttpServer(int status) : status_(status) {
    listener_ = ListenOnLoopback(8, port_);
    thread_ = std::thread([this] { Serve(); });
}

RecordingHttpServer::~RecordingHttpServer() {
    // Serve checks stopping_ after each poll of at most 50 ms, so the join returns soon after.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> RecordingHttpServer::Bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
}

std::vector<std::string> RecordingHttpServer::Targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
}

void RecordingHttpServer::Serve() {
    std::vector<int> connections;
    std::string pending;
    while (!stopping_) {
        std::vector<pollfd> waits{{listener_, POLLIN, 0}};
        for (int fd : connections) waits.push_back({fd, POLLIN, 0});
        // The 50 ms timeout keeps the loop returning to the stopping_ check while no traffic
        // comes.
        if (::poll(waits.data(), waits.size(), 50) <= 0) continue;
        if (waits[0].revents & POLLIN)
            connections.push_back(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
        for (std::size_t i = 1; i < waits.size(); ++i) {
            // POLLHUP is included so that a peer that hung up is read, gets 0 bytes, and is closed
            // below.
            if (!(waits[i].revents & (POLLIN | POLLHUP))) continue;
            const int fd = waits[i].fd;
            // One request at a time: headers, then Content-Length bytes of body.
            std::string request;
            char buffer[65536];
            std::size_t bodyStart = std::string::npos, bodyLength = 0;
            // Reads until the headers are complete and the Content-Length body bytes are there;
            // without that header the body length is 0. If the headers end at offset 100,
            // bodyStart is 104, and with Content-Length 10 reading stops once 114 bytes are in.
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
                if (bodyStart == std::string::npos) {
                    const auto end = request.find("\r\n\r\n");
                    if (end == std::string::npos) continue;
                    bodyStart = end + 4;
                    const auto header = request.find("Content-Length: ");
                    // The header counts only before the blank line, so the same text inside a body
                    // is ignored; the match is case-sensitive.
                    if (header != std::string::npos && header < end) {
                        bodyLength = std::stoul(request.substr(header + 16));
                    }
                }
                if (request.size() >= bodyStart + bodyLength) break;
            }
            // The connection ended before the headers were complete, so it is closed and dropped.
            if (bodyStart == std::string::npos) {
                ::close(fd);
                // Changing connections does not disturb this loop, which walks waits.
                std::erase(connections, fd);
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                const auto space = request.find(' ');
                targets_.push_back(
                    request.substr(space + 1, request.find(' ', space + 1) - space - 1));
                // Bodies are kept only under a 2xx status, but targets are always kept.
                if (status_ / 100 == 2) bodies_.push_back(request.substr(bodyStart, bodyLength));
            }
            const int status = status_;
            const std::string answer =
                status / 100 == 2 ? "" : "{\"error\":\"test server says no\"}";
            // The reply states its Content-Length and the connection stays open, so the client can
            // send its next request on it.
            const std::string response = "HTTP/1.1 " + std::to_string(status) +
                                         " X\r\nContent-Length: " + std::to_string(answer.size()) +
                                         "\r\n\r\n" + answer;
            if (::write(fd, response.data(), response.size()) < 0) {
                ::close(fd);
                std::erase(connections, fd);
            }
        }
    }
    // On stop, the connections that are still open are closed.
    for (int fd : connections) ::close(fd);
}

}  // namespace kx::test
