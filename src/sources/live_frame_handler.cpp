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

// The frame's bytes after the command byte, which is dropped without looking at it.
std::string_view FrameBytes(const std::string& unescaped) {
    return unescaped.empty() ? std::string_view() : std::string_view(unescaped).substr(1);
}

void DecodeTelemetry(FrameRouter& router, std::string_view frame, const std::string& timestamp,
                     LiveFrameOutcome& outcome) {
    outcome.telemetry = true;
    const int recordsBefore = router.session().Store.RecordCount();
    router.Route({.bytes = frame, .rxTimestamp = timestamp, .source = SourceKind::Live});
    outcome.recordAdded = router.session().Store.RecordCount() > recordsBefore;
    router.events().OnLiveFrameDecoded();
}

void ListMessage(FrameRouter& router, std::string_view frame, const std::string& timestamp,
                 LiveFrameOutcome& outcome) {
    router.ListRelayedMessage(
        {.bytes = frame, .rxTimestamp = timestamp, .source = SourceKind::Live});
    outcome.relayed = true;
}

}  // namespace

std::string DailyLogPath(const std::string& folder, std::string_view receptionTimestamp) {
    const std::string name = std::string(receptionTimestamp.substr(0, 10)) + "_.kss";
    return (std::filesystem::path(folder) / name).string();
}

LiveFrameOutcome HandleLiveFrame(FrameRouter& router, const LiveLogSettings& log,
                                 std::string_view received) {
    LiveFrameOutcome outcome;
    const std::string unescaped = UnescapeKiss(received);
    const std::string_view frame = FrameBytes(unescaped);
    if (IsTelemetryLength(frame.size(), SourceKind::Live)) {
        // One reading of the clock stamps the record, the log entry and the file's name.
        const std::string timestamp = ReceptionTimestampText(log.clock());
        DecodeTelemetry(router, frame, timestamp, outcome);
        AppendToDailyLog(router.events(), log, timestamp, received, outcome);
    }
    if (HasDigipeaterMarker(frame)) {
        // A reading of its own, after the log entry.
        ListMessage(router, frame, ReceptionTimestampText(log.clock()), outcome);
    }
    return outcome;
}

HeldLiveFrame HoldLiveFrame(FrameEvents& port, const LiveLogSettings& log,
                            std::string_view received) {
    HeldLiveFrame held;
    held.received = received;
    const std::string unescaped = UnescapeKiss(received);
    const std::string_view frame = FrameBytes(unescaped);
    if (IsTelemetryLength(frame.size(), SourceKind::Live)) {
        held.telemetryTime = ReceptionTimestampText(log.clock());
        AppendToDailyLog(port, log, held.telemetryTime, received, held.logged);
    }
    if (HasDigipeaterMarker(frame)) held.messageTime = ReceptionTimestampText(log.clock());
    return held;
}

LiveFrameOutcome ApplyHeldLiveFrame(FrameRouter& router, const HeldLiveFrame& held) {
    LiveFrameOutcome outcome = held.logged;
    const std::string unescaped = UnescapeKiss(held.received);
    const std::string_view frame = FrameBytes(unescaped);
    if (!held.telemetryTime.empty()) DecodeTelemetry(router, frame, held.telemetryTime, outcome);
    if (!held.messageTime.empty()) ListMessage(router, frame, held.messageTime, outcome);
    return outcome;
}

}  // namespace kx
