#include "sources/live_frame_handler.h"

#include <algorithm>
#include <filesystem>

#include "decode/telemetry_decoder.h"
#include "sources/digipeater_log.h"
#include "sources/frame_classifier.h"
#include "sources/kiss.h"
#include "sources/kiss_log_reader.h"
#include "util/file_io.h"

namespace kx {

namespace {

// Appends the timestamp frame and the frame as received to the day's file, in one write so
// that a crash never leaves a timestamp without its frame.
void AppendToDailyLog(Session& session, WindowPort& port, const LiveLogSettings& log,
                      const std::string& timestamp, std::string_view received,
                      LiveFrameOutcome& outcome) {
    std::string framed;
    framed += kFend;
    framed += received;
    framed += kFend;
    outcome.logPath = DailyLogPath(log.folder, timestamp);
    outcome.logError = AppendToFile(outcome.logPath, TimestampFrame(timestamp) + framed);
    const std::string count = std::to_string(framed.size());
    port.SetStatusText(outcome.logError.empty()
                           ? count + " bytes has been added to " + outcome.logPath
                           : "cannot add " + count + " bytes to " + outcome.logPath + ": " +
                                 outcome.logError);
    // The logged form of the time, as a file read later gives it.
    session.Frame.CurrentRxTimestamp = timestamp + " UTC";
}

}  // namespace

std::string DailyLogPath(const std::string& folder, std::string_view receptionTimestamp) {
    const std::string name = std::string(receptionTimestamp.substr(0, 10)) + "_.kss";
    return (std::filesystem::path(folder) / name).string();
}

LiveFrameOutcome HandleLiveFrame(Session& session, WindowPort& port, const LiveLogSettings& log,
                                 std::string_view received) {
    LiveFrameOutcome outcome;
    const std::string unescaped = UnescapeKiss(received);
    // The command byte is dropped without looking at it.
    const std::string_view frame =
        unescaped.empty() ? std::string_view() : std::string_view(unescaped).substr(1);
    CurrentFrame& current = session.Frame;

    if (IsTelemetryLength(frame.size(), SourceKind::Live)) {
        outcome.telemetry = true;
        // One reading of the clock stamps the record, the log entry and the file's name.
        const std::string timestamp = ReceptionTimestampText(log.clock());
        current.CurrentRxTimestamp = timestamp;
        current.CurrentFrameHex = HexBytesText(frame);
        std::transform(frame.begin(), frame.end(), current.FrameBuffer.begin() + 1,
                       [](char b) { return static_cast<std::uint8_t>(b); });
        const int recordsBefore = session.Store.RecordCount;
        DecodeTelemetryFrame(session, port);
        outcome.recordAdded = session.Store.RecordCount > recordsBefore;
        port.OnLiveFrameDecoded();
        AppendToDailyLog(session, port, log, timestamp, received, outcome);
    }
    if (HasDigipeaterMarker(frame)) {
        current.CurrentRxTimestamp = ReceptionTimestampText(log.clock());
        AddDigipeaterMessage(session, port, frame.substr(6));
        outcome.relayed = true;
    }
    return outcome;
}

}  // namespace kx
