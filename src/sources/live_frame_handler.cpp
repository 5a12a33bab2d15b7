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
void AppendToDailyLog(const LiveLogSettings& log, const std::string& timestamp,
                      std::string_view received, LiveFrameOutcome& outcome) {
    std::string framed;
    framed += kFend;
    framed += received;
    framed += kFend;
    outcome.logPath = DailyLogPath(log.folder, timestamp);
    outcome.logError = AppendToFile(outcome.logPath, TimestampFrame(timestamp) + framed);
}

// The status line's report of the append: the frame's bytes written, or why they were not.
std::string AppendedText(const LiveFrameOutcome& outcome, std::size_t receivedBytes) {
    const std::string count = std::to_string(receivedBytes + 2);  // with its two FENDs
    if (!outcome.logError) return count + " bytes has been added to " + outcome.logPath;
    Failure shown = outcome.logError;
    shown.action = "cannot add " + count + " bytes to";
    return shown.Text();
}

}  // namespace

std::string DailyLogPath(const std::string& folder, std::string_view receptionTimestamp) {
    const std::string name = std::string(receptionTimestamp.substr(0, 10)) + "_.kss";
    return (std::filesystem::path(folder) / name).string();
}

LiveFrameOutcome HandleLiveFrame(FrameRouter& router, const LiveLogSettings& log,
                                 std::string_view received, UnloggedFrames unlogged) {
    Session& session = router.session();
    FrameEvents& port = router.events();
    LiveFrameOutcome outcome;
    const std::string unescaped = UnescapeKiss(received);
    if (unescaped.empty() || !IsKissDataFrame(unescaped[0])) return outcome;
    const std::string_view frame = std::string_view(unescaped).substr(1);

    if (IsTelemetryLength(frame.size(), SourceKind::Live)) {
        outcome.telemetry = true;
        // One reading of the clock stamps the log entry, the file's name and the record.
        const std::string timestamp = ReceptionTimestampText(log.clock());
        AppendToDailyLog(log, timestamp, received, outcome);
        if (outcome.logError && unlogged == UnloggedFrames::NotDecoded) return outcome;
        const std::string logged = timestamp + std::string(kTimestampZone);
        const int recordsBefore = session.Store.RecordCount();
        router.Route({.bytes = frame, .rxTimestamp = logged, .source = SourceKind::Live});
        outcome.recordAdded = session.Store.RecordCount() > recordsBefore;
        port.OnLiveFrameDecoded();
        port.OnStatus(AppendedText(outcome, received.size()));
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
