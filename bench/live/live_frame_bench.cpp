// Handling one live frame with 10000 records held: unescape, decode, the day's log append.
// (live_window_bench adds the window's part: the chart redrawn and the view refreshed.)

#include <benchmark/benchmark.h>

#include <filesystem>

#include "live_bench_support.h"
#include "sources/live_frame_handler.h"

namespace {

void BM_HandleLiveFrame(benchmark::State& state) {
    kx::Session session;
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    kx::LoadKissLogBytes(router, kx::bench::MakeLiveLog(kx::RecordStore::kCapacity - 1));
    const int held = session.Store.RecordCount();

    const auto folder = std::filesystem::temp_directory_path() / "kx-live-frame-bench";
    std::filesystem::create_directories(folder);
    kx::LiveLogSettings log{folder.string()};
    std::mt19937 random(7);
    std::string received = kx::test::KissDataFrame(kx::bench::RandomTelemetry(random));
    received = received.substr(1, received.size() - 2);  // as the FEND splitter hands it on

    for (auto _ : state) {
        session.Store.Truncate(held);  // the frame becomes record 10000 each time
        const kx::LiveFrameOutcome outcome = kx::HandleLiveFrame(router, log, received);
        if (!outcome.recordAdded || outcome.logError) {
            state.SkipWithError("the frame was not decoded and logged");
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HandleLiveFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
