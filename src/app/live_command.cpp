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

#include "app/command_line.h"
#include "app/decode_options.h"
#include "archive/archive_run.h"
#include "archive/live_archive.h"
#include "config/folders.h"
#include "decode/number_text.h"
#include "decode/session.h"
#include "export/csv_export.h"
#include "limits/alarm_text.h"
#include "sources/kiss_fend_splitter.h"
#include "sources/live_frame_handler.h"
#include "sources/reconnect_delay.h"
#include "util/file_io.h"
#include "util/shown_path.h"
#include "util/stop_signal.h"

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

// Waits until `until`; false when a stop signal came first.
bool WaitUnlessStopped(std::chrono::steady_clock::time_point until) {
    for (;;) {
        if (StopSignal() != 0) return false;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        // Not a sleep that resumes after the signal: poll returns at once with EINTR.
        ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 1000)));
    }
}

// Writes each change of an alarm level to standard error and appends it to the alarms file
// at once. False when the file cannot take it (the run then stops, as for the day's log).
bool ReportAlarms(std::span<const AlarmEvent> changes, const TelemetryRecord& record,
                  const std::optional<std::string>& alarmsPath, const std::string& separator,
                  std::ostream& err) {
    if (changes.empty()) return true;
    std::string lines;
    for (const AlarmEvent& event : changes) {
        const std::size_t start = lines.size();
        AppendAlarmLine(lines, event, record.RxTimestamp, separator);
        err << "kestralix-decode: alarm "
            << std::string_view(lines).substr(start, lines.size() - start - 2) << std::endl;
    }
    if (!alarmsPath) return true;
    if (const Failure failed = AppendToFile(*alarmsPath, lines)) {
        err << "kestralix-decode: " << failed.Text() << std::endl;
        return false;
    }
    return true;
}

}  // namespace

int RunLiveCommand(const DecodeOptions& options, std::ostream& out, std::ostream& err) {
    LiveLogSettings log;
    if (options.logDir) {
        log.folder = *options.logDir;  // must exist: checked below
    } else {
        // The default folder is made on first use.
        log.folder = FindProgramFolders(ProgramFolder()).liveLogFolder;
        if (Failure failed = CreateFolder(log.folder)) {
            failed.action = "cannot create the log folder";
            err << "kestralix-decode: " << failed.Text() << "\n";
            return 1;
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(log.folder, ec)) {
        err << "kestralix-decode: the log folder " << ShownPath(log.folder) << " does not exist\n";
        return 1;
    }
    // Every frame printed must be in the log: a folder that cannot take the log is found now,
    // not after the first frame.
    if (Failure failed = CheckFolderWritable(log.folder)) {
        failed.action = "cannot write to the log folder";
        err << "kestralix-decode: " << failed.Text() << "\n";
        return 1;
    }

    std::optional<AlarmEvaluator> alarms;
    if (options.limits) {
        Limits limits;
        if (const std::vector<Failure> faults = LoadLimitsFile(*options.limits, limits);
            !faults.empty()) {
            for (const Failure& fault : faults) err << "kestralix-decode: " << fault.Text() << "\n";
            return 1;
        }
        if (limits.Empty()) {
            err << "kestralix-decode: " << NoLimitsText(*options.limits)
                << (options.failOn ? ", so --fail-on refuses it" : "") << "\n";
            if (options.failOn) return 1;
        }
        alarms.emplace(std::move(limits));
    }
    LiveArchiveOptions archiveOptions;
    archiveOptions.station = options.station;
    archiveOptions.dedupeMillis = options.dedupeMillis;
    archiveOptions.alarms = alarms.has_value();
    std::optional<std::string> alarmsPath;
    for (const auto& [kind, value] : options.outputs) {
        if (kind == OutputKind::Sqlite || kind == OutputKind::Postgres) archiveOptions.db = value;
        if (kind == OutputKind::Influx) archiveOptions.influx = value;
        if (kind == OutputKind::Alarms) alarmsPath = value;
    }
    // The alarms file holds its header from the start and each line the moment it happens.
    if (alarmsPath) {
        if (const Failure failed =
                WriteFileAtomically(*alarmsPath, std::string(kAlarmHeaderLine))) {
            err << "kestralix-decode: " << failed.Text() << "\n";
            return 1;
        }
    }
    LiveArchive archive;
    if (const Failure failed = archive.Open(archiveOptions)) {
        err << "kestralix-decode: " << failed.Text() << "\n";
        return 1;
    }

    const std::string server = options.host + ":" + std::to_string(options.port);
    std::string reason;
    int fd = ConnectTo(options, reason);
    if (fd < 0 && !options.reconnect && StopSignal() == 0) {
        err << "kestralix-decode: cannot connect to " << server << ": " << reason << std::endl;
        return 1;
    }

    Session session;
    // Nothing reads the session log of a run that may last for weeks.
    session.LogUse = SessionLogUse::Unused;
    // Keeps the bytes of the frame last decoded, for the archive; a telemetry frame heard
    // again goes to the archive as another reception.
    class DecodedFrame : public FrameEvents {
    public:
        explicit DecodedFrame(LiveArchive& archive) : archive_(archive) {}
        void OnRecordDecoded(const ReceivedFrame& frame, int /*recordCount*/) override {
            bytes.assign(frame.bytes);
        }
        void OnFrameHeardAgain(const ReceivedFrame& frame, const FirstCopy& first) override {
            if (first.telemetry && !error)
                error = archive_.AddHeardAgain({frame.bytes, frame.rxTimestamp, first});
        }
        std::string bytes;
        Failure error;

    private:
        LiveArchive& archive_;
    } decoded(archive);
    FrameRouter router(session, decoded);
    router.UseDedupe(archive.Dedupe());
    const std::string& separator = UserDecimalSeparator();
    KissFendSplitter splitter(kKissStreamRules);
    // False when the run must stop: a frame that did not reach the log is not printed, and
    // the run ends rather than print frames the log does not hold.
    const auto handleFrame = [&](std::string_view frame) {
        const LiveFrameOutcome outcome = HandleLiveFrame(router, log, frame);
        if (outcome.logError) {
            err << "kestralix-decode: " << outcome.logError.Text() << std::endl;
            return false;
        }
        if (decoded.error) {
            err << "kestralix-decode: " << decoded.error.Text() << std::endl;
            return false;
        }
        if (outcome.recordAdded) {
            const TelemetryRecord& record = session.Store.At(session.Store.RecordCount());
            const std::span<const AlarmEvent> changes =
                alarms ? alarms->Evaluate(record) : std::span<const AlarmEvent>{};
            // A printed line means "stored", as for the log: it follows the commit.
            if (archive.Active()) {
                if (const Failure failed = archive.Add(record, decoded.bytes, changes)) {
                    err << "kestralix-decode: " << failed.Text() << std::endl;
                    return false;
                }
            }
            if (const Failure failed = WriteOut(out, CsvRecordLine(record, separator))) {
                err << "kestralix-decode: " << failed.Text() << std::endl;
                return false;
            }
            if (!ReportAlarms(changes, record, alarmsPath, separator, err)) return false;
            // Nothing here reads the records again; an unattended run never fills the store.
            session.Store.Truncate(0);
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
            err << "kestralix-decode: " << what << "; " << TryingAgainText(wait) << std::endl;
            if (deadline && Clock::now() + wait >= *deadline) {
                WaitUnlessStopped(*deadline);
                return false;
            }
            if (!WaitUnlessStopped(Clock::now() + wait)) return false;
            std::string why;
            fd = ConnectTo(options, why);
            if (fd >= 0) {
                err << "kestralix-decode: connected to " << server << std::endl;
                delay.Reset();
                splitter.Reset();
                return true;
            }
            what = "cannot connect to " + server + ": " + why;
        }
    };
    // Without a connection the run ends here once its time is over; a stop signal is
    // reported below.
    const bool connected =
        fd >= 0 || (StopSignal() == 0 && reconnect("cannot connect to " + server + ": " + reason));
    if (!connected && StopSignal() == 0) return 0;

    int status = 0;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        if (StopSignal() != 0) break;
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
        if (ready == 0) continue;  // the deadline and a stop signal are checked above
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
             splitter.Split(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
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
    if (const FrameDedupe* dedupe = archive.Dedupe()) {
        err << "kestralix-decode: " << HeardAgainText(dedupe->HeardAgain()) << std::endl;
    }
    // Stopped by a signal: what is queued for InfluxDB gets a short time to go out.
    const int stopSignal = StopSignal();
    if (stopSignal != 0) {
        err << "kestralix-decode: stopped by " << StopSignalName(stopSignal) << std::endl;
    }
    bool archiveFailed = false;
    const auto giveUpAt =
        stopSignal != 0 ? std::optional(InfluxSender::Clock::now() + InfluxSender::kStopFlushTime)
                        : std::nullopt;
    for (const std::string& line : archive.Finish(archiveFailed, giveUpAt)) {
        err << "kestralix-decode: " << line << std::endl;
    }
    if (stopSignal != 0) return StoppedStatus(stopSignal);
    if (archiveFailed || status != 0) return archiveFailed ? 1 : status;
    if (alarms && options.failOn && alarms->HighestReached() >= *options.failOn) {
        err << "kestralix-decode: a channel reached " << AlarmLevelText(alarms->HighestReached())
            << std::endl;
        return kAlarmExitStatus;
    }
    return 0;
}

}  // namespace kx
