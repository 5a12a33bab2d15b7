#pragma once
// Programs, databases and servers for the archive tests: the built kestralix-decode, SQLite
// files read back, a real InfluxDB server started for the test, and a small HTTP endpoint on
// 127.0.0.1 that records what is posted to it.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "test_support.h"

namespace kx::test {

// A KISS log of `frames` telemetry frames of random bytes (escapes included), each behind a
// text timestamp frame; the reception times start at `firstMillis` and are `stepMillis` apart.
std::string RandomTelemetryLog(int frames, std::int64_t firstMillis, std::int64_t stepMillis = 1000,
                               unsigned seed = 12);
// The same with the reception times given one by one: the n-th frame of a seed is the same
// bytes whatever its time, as a second station hears it.
std::string RandomTelemetryLogAt(const std::vector<std::int64_t>& rxMillis, unsigned seed = 12);

// The fields of a ";"-separated CSV text, line by line (CR LF line ends, a ";" after the last
// field dropped).
std::vector<std::vector<std::string>> CsvRows(const std::string& text, char separator = ';');

// Every row of `sql` on the SQLite file at `path`, each column as text ("NULL" for a null, a
// REAL through DefaultNumberText, a BLOB as upper-case hex).
std::vector<std::vector<std::string>> SqliteRows(const std::string& path, const std::string& sql);

// Runs statements on the SQLite file at `path`; throws on failure.
void SqliteExecute(const std::string& path, const std::string& sql);

// The lines of `text` (its "\n"s), and how often `part` occurs in it.
int CountLines(const std::string& text);
int Occurrences(const std::string& text, const std::string& part);

// Waits (up to 30 s) until `done` is true.
template <typename Condition>
bool WaitFor(Condition done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts `args` with the given standard streams (files); returns the process id or -1.
pid_t Spawn(std::vector<std::string> args, const std::string& in, const std::string& out,
            const std::string& err);

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLocalPort();

// A real InfluxDB 1.x server (influxd) on 127.0.0.1 with free ports, its own folders in a
// temporary folder and reporting disabled; stopped when the object goes.
class InfluxServer {
public:
    // Whether the server program is installed.
    static bool Available();

    InfluxServer();
    ~InfluxServer();
    InfluxServer(const InfluxServer&) = delete;
    InfluxServer& operator=(const InfluxServer&) = delete;

    // Whether the server answered /ping after starting; otherwise its log says why.
    bool Running() const { return running_; }
    std::string Log() const;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }
    std::string WriteUrl(const std::string& database) const {
        return BaseUrl() + "/write?db=" + database;
    }

    // Runs an InfluxQL statement; the answer as CSV (header row first) through CsvRows.
    std::vector<std::vector<std::string>> Query(const std::string& database, const std::string& q);

private:
    TempDir dir_;
    int httpPort_ = 0;
    int pid_ = -1;
    bool running_ = false;
};

// An HTTP endpoint on 127.0.0.1 that answers every POST with `status` and keeps the bodies.
class RecordingHttpServer {
public:
    explicit RecordingHttpServer(int status = 204);
    ~RecordingHttpServer();
    RecordingHttpServer(const RecordingHttpServer&) = delete;
    RecordingHttpServer& operator=(const RecordingHttpServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/write?db=x"; }
    void SetStatus(int status) { status_ = status; }
    std::vector<std::string> Bodies() const;
    std::vector<std::string> Targets() const;  // request lines' targets

private:
    void Serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> status_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::vector<std::string> targets_;
    std::thread thread_;
};

// A KISS server on 127.0.0.1 that sends `frames` telemetry frames (frame n carries n in its
// bytes 13 and 14), one every `interval`, to the first client and keeps the connection open;
// each frame `copies` times in a row (a modem that hears one transmission twice); then the
// frame `last`, if one is given.
class KissFrameServer {
public:
    KissFrameServer(int frames, std::chrono::milliseconds interval, int copies = 1,
                    std::string last = {});
    ~KissFrameServer();
    KissFrameServer(const KissFrameServer&) = delete;
    KissFrameServer& operator=(const KissFrameServer&) = delete;
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1, client_ = -1, port_ = 0;
    std::thread thread_;
};

// POSTs or GETs `url` with libcurl; returns the HTTP status and keeps the answer in `answer`.
long HttpRequest(const std::string& url, const std::string* postBody, std::string& answer,
                 const std::vector<std::string>& headers = {});

}  // namespace kx::test
