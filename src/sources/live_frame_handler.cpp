#include "sources/live_frame_handler.h"

#include <filesystem>

#include "sources/frame_classifier.h"
#include "sources/frame_router.h"
#include "sources/kiss.h"
#include "sources/kiss_log_reader.h"
#include "util/file_io.h"

namespace kx {

namespace {

// Appends the timestamp frame and the frame as received to the day's file, in one write so
// that a crash never leaves a timestamp without its frame.
void AppendToDailyLog(FrameEvents& port, const LiveLogSettings& log, const std::string& timestamp,
                      std::string_view received, LiveFrameOutcome& outcome) {
    std::string framed;
    framed += kFend;
    framed += received;
    framed += kFend;
    outcome.logPath = DailyLogPath(log.folder, timestamp);
    outcome.logError = AppendToFile(outcome.logPath, TimestampFrame(timestamp) + framed);
    const std::string count = std::to_string(framed.size());
    if (!outcome.logError) {
        port.OnStatus(count + " bytes has been added to " + outcome.logPath);
        return;
    }
    Failure shown = outcome.logError;
    shown.action = "cannot add " + count + " bytes to";
    port.OnStatus(shown.Text());
}

}  // namespace

std::string DailyLogPath(const std::string& folder, std::string_view receptionTimestamp) {
    const std::string name = std::string(receptionTimestamp.substr(0, 10)) + "_.kss";
    return (std::filesystem::path(folder) / name).string();
}

LiveFrameOutcome HandleLiveFrame(FrameRouter& router, const LiveLogSettings& log,
                                 std::string_view received) {
    Session& session = router.session();
    FrameEvents& port = router.events();
    LiveFrameOutcome outcome;
    const std::string unescaped = UnescapeKiss(received);
    // The command byte is dropped without looking at it.
    const std::string_view frame =
        unescaped.empty() ? std::string_view() : std::string_view(unescaped).substr(1);

    if (IsTelemetryLength(frame.size(), SourceKind::Live)) {
        outcome.telemetry = true;
        // One reading of the clock stamps the record, the log entry and the file's name.
        const std::string timestamp = ReceptionTimestampText(log.clock());
        const int recordsBefore = session.Store.RecordCount();
        router.Route({.bytes = frame, .rxTimestamp = timestamp, .source = SourceKind::Live});
        outcome.recordAdded = session.Store.RecordCount() > recordsBefore;
        port.OnLiveFrameDecoded();
        AppendToDailyLog(port, log, timestamp, received, outcome);
    }
    if (HasDigipeaterMarker(frame)) {
        // A reading of its own, after the log entry.
        const std::string timestamp = ReceptionTimestampText(log.clock());
        router.ListRelayedMessage(
            {.bytes = frame, .rxTimestamp = timestamp, .source = SourceKind::Live});
        outcome.relayed = true;
    }
    return outcome;
}

}  // namespace kx
