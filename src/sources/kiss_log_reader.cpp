#include "sources/kiss_log_reader.h"

#include <vector>

#include "decode/clock.h"
#include "sources/file_io.h"
#include "sources/frame_classifier.h"
#include "sources/kiss.h"

namespace kx {

namespace {

// Sets `time` to the reception time that the timestamp frame f (command byte included)
// gives. Returns false, leaving `time` as it was, when the frame gives none.
bool ReadTimestamp(std::string_view f, std::string& time) {
    if (f.size() == 9) {
        // Binary form: milliseconds since 1970, unsigned big-endian.
        std::uint64_t millis = 0;
        for (std::size_t k = 1; k < 9; ++k)
            millis = (millis << 8) | static_cast<unsigned char>(f[k]);
        time = FormatUnixSeconds(static_cast<double>(millis) / 1000);
        return true;
    }
    // Text form: the 27 characters ending in the first "UTC", if it stands at position 25 or
    // later (positions counted from 1, the command byte being position 1).
    const auto utc = f.find("UTC");
    if (utc == std::string_view::npos || utc + 1 < 25) return false;
    time.assign(f.substr(utc + 1 - 25, 27));
    return true;
}

}  // namespace

std::string TimestampFrame(std::string_view receptionTimestamp) {
    std::string frame;
    frame += kFend;
    frame += kTimestampCommand;
    frame += receptionTimestamp;
    frame += " UTC";
    frame += kFend;
    return frame;
}

void LoadKissLog(Session& session, WindowPort& port, const std::string& path) {
    const std::string content = ReadWholeFile(path).value_or(std::string());
    LoadKissLogBytes(session, port, content);
}

void LoadKissLogBytes(Session& session, WindowPort& port, std::string_view content) {
    // Pieces between neighbouring FENDs; the bytes before the first and after the last FEND
    // are never a frame.
    std::vector<std::string_view> pieces;
    long fends = -1;
    if (!content.empty()) {
        fends = 0;
        std::size_t start = content.find(kFend);
        while (start != std::string_view::npos) {
            ++fends;
            const std::size_t next = content.find(kFend, start + 1);
            if (next == std::string_view::npos) break;
            pieces.push_back(content.substr(start + 1, next - start - 1));
            start = next;
        }
    }
    // Each frame's log line is about twice its size in the file: room for all of them, so that
    // the log is not copied while it grows.
    session.SessionLog.reserve(session.SessionLog.size() + 2 * content.size() + 64);
    AppendSessionLog(session, port, "kiss frames: " + std::to_string(fends) + "\r\n");
    port.SetProgressVisible(true);
    if (fends >= 1) port.SetProgressMaximum(static_cast<int>(fends));

    // Times set by this file's own timestamp frames; a live frame decoded during a yield
    // changes the session's current time but never this file's.
    std::string fileRxTimestamp;
    bool fileHasTimestamp = false;
    std::string unescaped;
    int progress = 0;
    for (std::string_view piece : pieces) {
        port.SetProgressValue(++progress);
        port.YieldToEvents();
        if (piece.empty()) continue;

        // Most pieces hold no escape and are read in place.
        std::string_view f = piece;
        if (piece.find(kFesc) != std::string_view::npos) {
            unescaped = UnescapeKiss(piece);
            f = unescaped;
        }
        CurrentFrame& frame = session.Frame;
        if (f[0] == kTimestampCommand) {
            if (ReadTimestamp(f, fileRxTimestamp)) {
                fileHasTimestamp = true;
                frame.CurrentRxTimestamp = fileRxTimestamp;
            }
            continue;
        }
        if (fileHasTimestamp) frame.CurrentRxTimestamp = fileRxTimestamp;
        const std::string_view frameBytes = f.substr(1);
        frame.CurrentFrameHex = HexBytesText(frameBytes);
        const std::size_t stored = std::min(f.size(), frame.FrameBuffer.size());
        for (std::size_t k = 0; k < stored; ++k) {
            frame.FrameBuffer[k] = static_cast<std::uint8_t>(f[k]);
        }
        ClassifyFrame(session, port, frameBytes);
    }
    port.FinishLoad();
}

}  // namespace kx
