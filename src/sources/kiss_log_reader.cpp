#include "sources/kiss_log_reader.h"

#include <algorithm>
#include <cstdint>

#include "decode/clock.h"
#include "sources/frame_classifier.h"
#include "sources/kiss.h"
#include "sources/kiss_piece_splitter.h"

namespace kx {

namespace {

// Sets `time` to the reception time that the timestamp frame f (command byte included)
// gives; a frame that gives none leaves it as it was.
void ReadTimestamp(std::string_view f, std::string& time) {
    if (f.size() == 9) {
        // Binary form: milliseconds since 1970, unsigned big-endian.
        std::uint64_t millis = 0;
        for (std::size_t k = 1; k < 9; ++k)
            millis = (millis << 8) | static_cast<unsigned char>(f[k]);
        time = FormatUnixSeconds(static_cast<double>(millis) / 1000);
        return;
    }
    // Text form: the 27 characters ending in the first "UTC", if it stands at position 25 or
    // later (positions counted from 1, the command byte being position 1).
    const auto utc = f.find("UTC");
    if (utc == std::string_view::npos || utc + 1 < 25) return;
    time.assign(f.substr(utc + 1 - 25, 27));
}

// The session log of a full store: a line of time, hex text and line end per record.
constexpr std::uint64_t kFullStoreLogBytes = std::uint64_t{RecordStore::kCapacity} * 256;

// One file's frames, piece by piece, after its FEND count has been logged.
class KissLogLoad {
public:
    KissLogLoad(Session& session, WindowPort& port, long fends, std::uint64_t size)
        : session_(session), port_(port) {
        // Each frame's log line is about twice its size in the file: room for all of them, so
        // that the log is not copied while it grows; but never more than a full store's lines,
        // whatever the size of the file.
        const std::uint64_t room = std::min<std::uint64_t>(2 * size, kFullStoreLogBytes) + 64;
        session.SessionLog.reserve(session.SessionLog.size() + static_cast<std::size_t>(room));
        AppendSessionLog(session, port, "kiss frames: " + std::to_string(fends) + "\r\n");
        port.SetProgressVisible(true);
        if (fends >= 1) port.SetProgressMaximum(static_cast<int>(fends));
    }

    void Piece(std::string_view piece) {
        port_.SetProgressValue(++progress_);
        port_.YieldToEvents();
        if (piece.empty()) return;

        // Most pieces hold no escape and are read in place.
        std::string_view f = piece;
        if (piece.find(kFesc) != std::string_view::npos) {
            unescaped_ = UnescapeKiss(piece);
            f = unescaped_;
        }
        CurrentFrame& frame = session_.Frame;
        if (f[0] == kTimestampCommand) {
            ReadTimestamp(f, fileRxTimestamp_);
            frame.CurrentRxTimestamp = fileRxTimestamp_;
            return;
        }
        // The file's own time, never one left by an earlier file or by a live frame decoded
        // during a yield.
        frame.CurrentRxTimestamp = fileRxTimestamp_;
        const std::string_view frameBytes = f.substr(1);
        frame.CurrentFrameHex = HexBytesText(frameBytes);
        const std::size_t stored = std::min(f.size(), frame.FrameBuffer.size());
        for (std::size_t k = 0; k < stored; ++k) {
            frame.FrameBuffer[k] = static_cast<std::uint8_t>(f[k]);
        }
        ClassifyFrame(session_, port_, frameBytes);
    }

private:
    Session& session_;
    WindowPort& port_;
    std::string fileRxTimestamp_;  // empty until the file's first timestamp frame
    std::string unescaped_;
    int progress_ = 0;
};

long CountFends(std::string_view bytes) {
    return static_cast<long>(std::count(bytes.begin(), bytes.end(), kFend));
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

std::string LoadKissLog(Session& session, WindowPort& port, const std::string& path) {
    InputFile input = InputFile::Open(path);
    return LoadKissLog(session, port, input);
}

std::string LoadKissLog(Session& session, WindowPort& port, InputFile& input) {
    // The FEND count is logged before the first frame, so the file is read twice, a block at
    // a time: a long log never sits in memory whole.
    if (!input.MakeSeekable()) return input.Error();
    std::uint64_t size = 0;
    long fends = 0;
    for (std::string_view block = input.ReadNext(); !block.empty(); block = input.ReadNext()) {
        size += block.size();
        fends += CountFends(block);
    }
    if (input.Failed()) return input.Error();

    KissLogLoad load(session, port, size == 0 ? -1 : fends, size);
    KissPieceSplitter splitter;
    const auto onPiece = [&load](std::string_view piece) { load.Piece(piece); };
    // Bytes appended after the count are left for the next load.
    for (std::uint64_t offset = 0; offset < size;) {
        std::string_view block = input.ReadBlockAt(offset);
        if (block.empty()) {
            input.Fail("it became shorter while it was read");
            break;
        }
        block = block.substr(0, std::min<std::uint64_t>(block.size(), size - offset));
        offset += block.size();
        splitter.Feed(block, onPiece);
    }
    port.FinishLoad();
    return input.Error();
}

void LoadKissLogBytes(Session& session, WindowPort& port, std::string_view content) {
    KissLogLoad load(session, port, content.empty() ? -1 : CountFends(content), content.size());
    KissPieceSplitter splitter;
    splitter.Feed(content, [&load](std::string_view piece) { load.Piece(piece); });
    port.FinishLoad();
}

}  // namespace kx
