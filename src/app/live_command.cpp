#include "app/live_command.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>

#include "app/command_line.h"
#include "app/decode_options.h"
#include "archive/live_archive.h"
#include "config/folders.h"
#include "decode/number_text.h"
#include "decode/session.h"
#include "export/csv_export.h"
#include "sources/kiss_stream_deframer.h"
#include "sources/live_frame_handler.h"
#include "sources/reconnect_delay.h"
#include "util/file_io.h"

namespace kx {

namespace {

// A connected TCP socket to host:port, or -1 with `reason` set.
int ConnectTo(const DecodeOptions& options, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(options.port);
    if (const int rc = ::getaddrinfo(options.host.c_str(), service.c_str(), &hints, &found)) {
        reason = ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (options.seconds) {
            // Give up connecting when the run's time is over.
            const double whole = std::floor(*options.seconds);
            timeval limit{static_cast<time_t>(whole),
                          static_cast<suseconds_t>((*options.seconds - whole) * 1e6)};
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

}  // namespace

int RunLiveCommand(const DecodeOptions& options, std::ostream& out, std::ostream& err) {
    LiveLogSettings log;
    if (options.logDir) {
        log.folder = *options.logDir;  // must exist: checked below
    } else {
        // The default folder is made on first use.
        log.folder = FindProgramFolders(ProgramFolder()).liveLogFolder;
        if (const std::string why = CreateFolder(log.folder); !why.empty()) {
            err << "kestralix-decode: cannot create the log folder " << log.folder << ": " << why
                << "\n";
            return 1;
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(log.folder, ec)) {
        err << "kestralix-decode: the log folder " << log.folder << " does not exist\n";
        return 1;
    }
    // Every frame printed must be in the log: a folder that cannot take the log is found now,
    // not after the first frame.
    if (const std::string reason = FolderWritableReason(log.folder); !reason.empty()) {
        err << "kestralix-decode: cannot write to the log folder " << log.folder << ": " << reason
            << "\n";
        return 1;
    }

    LiveArchiveOptions archiveOptions;
    archiveOptions.station = options.station;
    for (const auto& [kind, value] : options.outputs) {
        (kind == OutputKind::Sqlite ? archiveOptions.db : archiveOptions.influx) = value;
    }
    LiveArchive archive;
    bool archiveUsage = false;
    if (const std::string error = archive.Open(archiveOptions, archiveUsage); !error.empty()) {
        if (archiveUsage) {
            return ReportUsageError(err, "kestralix-decode", UsageError{error},
                                    UsageText(DecodeProgramOptions(), kDecodeLive));
        }
        err << "kestralix-decode: " << error << "\n";
        return 1;
    }

    const std::string server = options.host + ":" + std::to_string(options.port);
    std::string reason;
    int fd = ConnectTo(options, reason);
    if (fd < 0 && !options.reconnect) {
        err << "kestralix-decode: cannot connect to " << server << ": " << reason << std::endl;
        return 1;
    }

    Session session;
    // Keeps the bytes of the frame last decoded, for the archive.
    class DecodedFrame : public FrameEvents {
    public:
        void OnRecordDecoded(const ReceivedFrame& frame, int /*recordCount*/) override {
            bytes.assign(frame.bytes);
        }
        std::string bytes;
    } decoded;
    FrameRouter router(session, decoded);
    const std::string& separator = UserDecimalSeparator();
    KissStreamDeframer deframer;
    // False when the run must stop: a frame that did not reach the log is not printed, and
    // the run ends rather than print frames the log does not hold.
    const auto handleFrame = [&](std::string_view frame) {
        const LiveFrameOutcome outcome = HandleLiveFrame(router, log, frame);
        if (!outcome.logError.empty()) {
            err << "kestralix-decode: cannot append to " << outcome.logPath << ": "
                << outcome.logError << std::endl;
            return false;
        }
        if (outcome.recordAdded) {
            const TelemetryRecord& record = session.Store.At(session.Store.RecordCount);
            if (const std::string why = WriteOut(out, CsvRecordLine(record, separator));
                !why.empty()) {
                err << "kestralix-decode: cannot write standard output: " << why << std::endl;
                return false;
            }
            if (archive.Active()) {
                if (const std::string error = archive.Add(record, decoded.bytes); !error.empty()) {
                    err << "kestralix-decode: " << error << std::endl;
                    return false;
                }
            }
            // Nothing here reads the records again; an unattended run never fills the store.
            session.Store.RecordCount = 0;
        }
        if (outcome.relayed && !session.Digipeater.Messages.empty()) {
            err << session.Digipeater.Messages.back() << std::endl;
            session.Digipeater.Messages.clear();
            session.Digipeater.Listed.clear();
        }
        return true;
    };

    using Clock = std::chrono::steady_clock;
    const std::optional<Clock::time_point> deadline =
        options.seconds
            ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(*options.seconds)))
            : std::nullopt;
    ReconnectDelay delay;
    // --reconnect: reports `what`, waits for the next attempt and connects again, as often as
    // it takes; false when the run's time is over first.
    const auto reconnect = [&](std::string what) {
        for (;;) {
            const ReconnectDelay::Duration wait = delay.Next();
            err << "kestralix-decode: " << what << "; trying again in " << wait.count() / 1000
                << " s" << std::endl;
            if (deadline && Clock::now() + wait >= *deadline) {
                std::this_thread::sleep_until(*deadline);
                return false;
            }
            std::this_thread::sleep_for(wait);
            std::string why;
            fd = ConnectTo(options, why);
            if (fd >= 0) {
                err << "kestralix-decode: connected to " << server << std::endl;
                delay.Reset();
                deframer.Reset();
                return true;
            }
            what = "cannot connect to " + server + ": " + why;
        }
    };
    if (fd < 0 && !reconnect("cannot connect to " + server + ": " + reason)) return 0;

    int status = 0;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        for (const std::string& message : archive.TakeMessages()) {
            err << "kestralix-decode: " << message << std::endl;
        }
        int timeoutMs = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) break;
            timeoutMs = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        }
        // The InfluxDB sender's reports reach standard error within a second.
        if (archive.Active() && (timeoutMs < 0 || timeoutMs > 1000)) timeoutMs = 1000;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;  // the deadline is checked above
        const ssize_t n = ready < 0 ? -1 : ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? std::strerror(errno) : "closed the connection";
            if (options.reconnect) {
                ::close(fd);
                fd = -1;
                if (reconnect(n < 0 ? "lost the connection to " + server + ": " + why
                                    : "the server " + server + " " + why)) {
                    continue;
                }
                break;
            }
            if (deadline) {
                err << "kestralix-decode: the server " << server << " " << why << " before "
                    << *options.seconds << " s had passed" << std::endl;
                status = 1;
            } else if (n < 0) {
                err << "kestralix-decode: lost the connection to " << server << ": " << why
                    << std::endl;
                status = 1;
            }
            break;
        }
        bool failed = false;
        for (const std::string& frame :
             deframer.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            if (!handleFrame(frame)) {
                failed = true;
                break;
            }
        }
        if (failed) {
            status = 1;
            break;
        }
    }
    if (fd >= 0) ::close(fd);
    bool archiveFailed = false;
    for (const std::string& line : archive.Finish(archiveFailed)) {
        err << "kestralix-decode: " << line << std::endl;
    }
    return archiveFailed ? 1 : status;
}

}  // namespace kx
