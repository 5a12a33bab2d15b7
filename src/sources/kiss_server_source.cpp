#include "sources/kiss_server_source.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "sources/kiss_connection.h"
#include "util/file_io.h"
#include "util/shown_path.h"

namespace kx {

namespace {

using Clock = std::chrono::steady_clock;

// A connected TCP socket to host:port, or -1 with `reason` set.
int ConnectTo(const KissServerSettings& settings, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(settings.port);
    if (const int rc = ::getaddrinfo(settings.host.c_str(), service.c_str(), &hints, &found)) {
        reason = ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (settings.seconds) {
            // Give up connecting when the run's time is over.
            const double whole = std::floor(*settings.seconds);
            timeval limit{static_cast<time_t>(whole),
                          static_cast<suseconds_t>((*settings.seconds - whole) * 1e6)};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            reason = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// Milliseconds to wait for bytes: to the deadline, but at most a second, so that the run
// reports what its outputs have to say in time.
int PollTimeout(const std::optional<Clock::time_point>& deadline) {
    constexpr long long kMostMs = 1000;
    if (!deadline) return static_cast<int>(kMostMs);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, kMostMs));
}

// Waits until `until`; false when the run must stop first.
bool WaitUnlessStopped(SourceRun& run, Clock::time_point until) {
    for (;;) {
        if (run.Stopping()) return false;
        const int left = PollTimeout(until);
        if (left <= 0) return true;
        // Not a sleep that resumes after a signal: poll returns at once with EINTR.
        ::poll(nullptr, 0, left);
    }
}

// The open socket, closed when it goes.
class Socket {
public:
    ~Socket() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    Socket& operator=(int fd) {
        Close();
        fd_ = fd;
        return *this;
    }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace

Failure KissServerSource::Prepare(Session& /*session*/) {
    const std::string& folder = settings_.log.folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return {"", "", "the log folder " + ShownPath(folder) + " does not exist"};
    }
    // Every frame decoded must be in the log: a folder that cannot take the log is found now,
    // not after the first frame.
    if (Failure failed = CheckFolderWritable(folder)) {
        failed.action = "cannot write to the log folder";
        return failed;
    }
    return {};
}

Failure KissServerSource::Feed(FrameRouter& router, SourceRun& run) {
    const std::optional<Clock::time_point> deadline =
        settings_.seconds
            ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(*settings_.seconds)))
            : std::nullopt;
    KissConnection connection(Server(), settings_.reconnect, settings_.delay);
    connection.Start();
    Socket socket;
    // After a failed attempt or an ended connection: reports it, waits its turn and connects
    // again, as often as it takes; false when the run's time is over or it must stop first.
    const auto reconnect = [&](KissConnection::Ending ending) {
        for (;;) {
            run.Report(ending.text);
            const Clock::time_point next = Clock::now() + *ending.retryAfter;
            if (deadline && next >= *deadline) {
                WaitUnlessStopped(run, *deadline);
                return false;
            }
            if (!WaitUnlessStopped(run, next)) return false;
            std::string reason;
            connection.Attempting();
            socket = ConnectTo(settings_, reason);
            if (socket.Fd() >= 0) {
                run.Report(connection.Connected());
                return true;
            }
            ending = connection.Ended(KissConnection::End::CannotConnect, reason);
        }
    };

    std::string reason;
    connection.Attempting();
    socket = ConnectTo(settings_, reason);
    if (socket.Fd() >= 0) {
        connection.Connected();
    } else if (run.Stopping()) {
        return {};
    } else {
        const KissConnection::Ending ending =
            connection.Ended(KissConnection::End::CannotConnect, reason);
        if (!ending.retryAfter) return {"", "", ending.text};
        if (!reconnect(ending)) return {};
    }

    std::string buffer(64 * 1024, '\0');
    for (;;) {
        if (run.Stopping()) return {};
        if (deadline && Clock::now() >= *deadline) return {};
        pollfd wait{socket.Fd(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, PollTimeout(deadline));
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const ssize_t n = ready < 0 ? -1 : ::read(socket.Fd(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? std::strerror(errno) : "closed the connection";
            socket.Close();
            const KissConnection::Ending ending = connection.Ended(
                n < 0 ? KissConnection::End::Lost : KissConnection::End::ClosedByServer, why);
            if (ending.retryAfter) {
                if (reconnect(ending)) continue;
                return {};
            }
            if (deadline) {
                std::ostringstream text;
                text << "the server " << Server() << " " << why << " before " << *settings_.seconds
                     << " s had passed";
                return {"", "", text.str()};
            }
            return n < 0 ? Failure{"", "", ending.text} : Failure{};
        }
        for (const std::string& frame :
             connection.Received(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            const LiveFrameOutcome outcome =
                HandleLiveFrame(router, settings_.log, frame, UnloggedFrames::NotDecoded);
            if (outcome.logError) return outcome.logError;
            if (run.Stopping()) return {};
        }
    }
}

}  // namespace kx
