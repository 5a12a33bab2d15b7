#include "sources/kiss_log_reader.h"

#include <algorithm>
#include <cstdint>

#include "decode/clock.h"
#include "sources/frame_router.h"
#include "sources/kiss.h"
#include "sources/kiss_fend_splitter.h"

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
        FormatUnixSeconds(static_cast<double>(millis) / 1000, time);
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

// One file's frames, piece by piece.
class KissLogLoad {
public:
    KissLogLoad(FrameRouter& router, KissLogPass pass)
        : router_(router),
          progress_(router.events()),
          pass_(pass),
          logStart_(router.session().SessionLog.size()) {}

    // Logs the file's FEND count, -1 for an empty file, and shows the load's steps: before the
    // first frame, or after the frames in one pass, put in the session log where the file's
    // lines begin.
    void LogFendCount(long fends) {
        Session& session = router_.session();
        const std::string line = "kiss frames: " + std::to_string(fends) + "\r\n";
        if (pass_ == KissLogPass::CountFirst) {
            AppendSessionLog(session, router_.events(), line);
        } else if (session.LogUse == SessionLogUse::Kept) {
            session.SessionLog.insert(std::min(logStart_, session.SessionLog.size()), line);
        }
        progress_.OnLoadProgressShown();
        if (fends >= 1) progress_.OnLoadSteps(static_cast<int>(fends));
    }

    // Room for the log lines of a file of `size` bytes: each frame's line is about twice its
    // size in the file, so the log is not copied while it grows; but never more than a full
    // store's lines, whatever the size of the file.
    void ReserveLog(std::uint64_t size) {
        if (router_.session().LogUse != SessionLogUse::Kept) return;
        std::string& log = router_.session().SessionLog;
        const std::uint64_t room = std::min<std::uint64_t>(2 * size, kFullStoreLogBytes) + 64;
        log.reserve(log.size() + static_cast<std::size_t>(room));
    }

    // Handles every piece that `block`, the next bytes of the file, completes.
    void Feed(std::string_view block) {
        splitter_.Feed(block, [this](std::string_view piece) { Piece(piece); });
    }

    // Whether the listener stopped the load: the rest of the file is not read.
    bool Stopped() const { return stopped_; }

    // Reports a frame torn off at the end, then the end of the load.
    void Finish() {
        if (splitter_.Unfinished() > 0) progress_.OnInputEndsInsideFrame(splitter_.Unfinished());
        progress_.OnLoadFinished();
    }

private:
    void Piece(std::string_view piece) {
        if (stopped_) return;
        progress_.OnLoadStep(++step_);
        stopped_ = !progress_.ContinueLoad();
        if (stopped_ || piece.empty()) return;

        // Most pieces hold no escape and are read in place.
        std::string_view f = piece;
        if (piece.find(kFesc) != std::string_view::npos) {
            UnescapeKiss(piece, unescaped_);
            f = unescaped_;
        }
        if (f[0] == kTimestampCommand) {
            ReadTimestamp(f, fileRxTimestamp_);
            return;
        }
        // The file's own time, never one left by an earlier file or by a live frame.
        router_.Route({.bytes = f.substr(1), .rxTimestamp = fileRxTimestamp_});
    }

    FrameRouter& router_;
    LoadProgress& progress_;
    const KissLogPass pass_;
    const std::size_t logStart_;
    std::string fileRxTimestamp_;  // empty until the file's first timestamp frame
    std::string unescaped_;
    int step_ = 0;
    bool stopped_ = false;
    KissFendSplitter splitter_{kKissLogRules};
};

// Reads the input once, the FEND count logged at the end. An input that could not be opened changes
// nothing; one whose read fails part-way keeps the frames before the failure.
Failure LoadOnce(FrameRouter& router, InputFile& input) {
    if (input.Failed()) return input.Error();
    KissLogLoad load(router, KissLogPass::Once);
    std::uint64_t size = 0;
    long fends = 0;
    for (std::string_view block = input.ReadNext(); !block.empty() && !load.Stopped();
         block = input.ReadNext()) {
        size += block.size();
        fends += CountFends(block);
        load.Feed(block);
    }
    load.LogFendCount(size == 0 ? -1 : fends);
    load.Finish();
    return input.Error();
}

}  // namespace

std::string TimestampFrame(std::string_view receptionTimestamp) {
    std::string frame;
    frame += kFend;
    frame += kTimestampCommand;
    frame += receptionTimestamp;
    frame += kTimestampZone;
    frame += kFend;
    return frame;
}

Failure LoadKissLog(FrameRouter& router, const std::string& path, KissLogPass pass) {
    InputFile input = InputFile::Open(path);
    return LoadKissLog(router, input, pass);
}

Failure LoadKissLog(FrameRouter& router, InputFile& input, KissLogPass pass) {
    if (pass == KissLogPass::Once) return LoadOnce(router, input);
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

    KissLogLoad load(router, KissLogPass::CountFirst);
    load.ReserveLog(size);
    load.LogFendCount(size == 0 ? -1 : fends);
    // Bytes appended after the count are left for the next load.
    for (std::uint64_t offset = 0; offset < size && !load.Stopped();) {
        std::string_view block = input.ReadBlockAt(offset);
        if (block.empty()) {
            input.Fail("it became shorter while it was read");
            break;
        }
        block = block.substr(0, std::min<std::uint64_t>(block.size(), size - offset));
        offset += block.size();
        load.Feed(block);
    }
    load.Finish();
    return input.Error();
}

void LoadKissLogBytes(FrameRouter& router, std::string_view content) {
    KissLogLoad load(router, KissLogPass::CountFirst);
    load.ReserveLog(content.size());
    load.LogFendCount(content.empty() ? -1 : CountFends(content));
    load.Feed(content);
    load.Finish();
}

}  // namespace kx
