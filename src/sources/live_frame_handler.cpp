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

// Reports the append on the status line: the frame's bytes written, or why they were not.
void ReportAppend(FrameEvents& port, const LiveFrameOutcome& outcome, std::string_view received) {
    const std::string count = std::to_string(received.size() + 2);  // with its two FENDs
    if (!outcome.logError) {
        port.OnStatus(count + " bytes has been added to " + outcome.logPath);
        return;
    }
    Failure shown = outcome.logError;
    shown.action = "cannot add " + count + " bytes to";
    port.OnStatus(shown.Text());
}

// The frame's bytes after the command byte; none unless the command byte makes it a data
// frame, the only frames the log reader reads back as frames.
std::string_view FrameBytes(const std::string& unescaped) {
    if (unescaped.empty() || !IsKissDataFrame(unescaped[0])) return {};
    return std::string_view(unescaped).substr(1);
}

// Decodes a telemetry frame logged behind the timestamp frame of `timestamp`, with that frame's
// text, so that the record is the one the log reads back.
void DecodeTelemetry(FrameRouter& router, std::string_view frame, const std::string& timestamp,
                     LiveFrameOutcome& outcome) {
    outcome.telemetry = true;
    const std::string logged = timestamp + std::string(kTimestampZone);
    const int recordsBefore = router.session().Store.RecordCount();
    router.Route({.bytes = frame, .rxTimestamp = logged, .source = SourceKind::Live});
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
                                 std::string_view received, UnloggedFrames unlogged) {
    LiveFrameOutcome outcome;
    const std::string unescaped = UnescapeKiss(received);
    const std::string_view frame = FrameBytes(unescaped);
    if (IsTelemetryLength(frame.size(), SourceKind::Live)) {
        // One reading of the clock stamps the log entry, the file's name and the record.
        const std::string timestamp = ReceptionTimestampText(log.clock());
        AppendToDailyLog(log, timestamp, received, outcome);
        if (outcome.logError && unlogged == UnloggedFrames::NotDecoded) {
            outcome.telemetry = true;
            return outcome;
        }
        DecodeTelemetry(router, frame, timestamp, outcome);
        ReportAppend(router.events(), outcome, received);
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
        AppendToDailyLog(log, held.telemetryTime, received, held.logged);
        ReportAppend(port, held.logged, received);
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
