// The live client's path for a received TCP stream: the FEND splitter cuts it into frames and
// each frame is handled, telemetry frames being appended to the day's log. The input gives
// both the stream and how it is cut into reads.
//
// Checked: the splitter finds the same frames however the stream is cut and never holds more
// than its bound; every append succeeds; and the day's log read back holds a record for every
// telemetry frame logged (except frames whose command byte is the timestamp command, which
// the log reader takes for timestamps).

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz_support.h"
#include "sources/kiss.h"
#include "sources/kiss_fend_splitter.h"
#include "sources/kiss_log_reader.h"
#include "sources/live_frame_handler.h"

namespace {

constexpr std::int64_t kStartMillis = 1704067200000;  // 2024-01-01 00:00:00 UTC

std::vector<std::string> CutIntoReads(FuzzedDataProvider& in, std::string& stream) {
    kx::KissFendSplitter splitter(kx::kKissStreamRules);
    std::vector<std::string> frames;
    while (in.remaining_bytes() > 0) {
        const std::string read = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 512));
        stream += read;
        for (std::string& frame : splitter.Split(read)) frames.push_back(std::move(frame));
        if (splitter.Unfinished() > kx::kMaxStreamFrame) __builtin_trap();
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kx::fuzz::ScratchFolder folder;
    folder.Empty();
    FuzzedDataProvider in(data, size);

    std::string stream;
    const std::vector<std::string> frames = CutIntoReads(in, stream);
    if (kx::KissFendSplitter(kx::kKissStreamRules).Split(stream) != frames) {
        __builtin_trap();
    }

    kx::Session& session = kx::fuzz::EmptySession();
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    std::int64_t now = kStartMillis;
    const kx::LiveLogSettings log{folder.Path().string(), [&now] { return kx::UtcMillis{now++}; }};
    int readableRecords = 0;
    std::string logPath;
    for (const std::string& frame : frames) {
        const kx::LiveFrameOutcome outcome = kx::HandleLiveFrame(router, log, frame);
        if (!outcome.telemetry) continue;
        if (outcome.logError) __builtin_trap();
        logPath = outcome.logPath;
        if (kx::UnescapeKiss(frame)[0] != kx::kTimestampCommand) ++readableRecords;
    }
    if (logPath.empty()) return 0;

    kx::Session& reread = kx::fuzz::EmptySession();
    kx::FrameRouter rereadRouter{reread, port};
    kx::LoadKissLog(rereadRouter, logPath);
    if (reread.Store.RecordCount() != readableRecords) __builtin_trap();
    return 0;
}
