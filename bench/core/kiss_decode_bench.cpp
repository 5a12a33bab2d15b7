// Loading a 10000-frame KISS log from memory: unframing, unescaping, classifying and
// decoding every frame into the record store. Reports frames per second.

#include <benchmark/benchmark.h>

#include "random_kiss_log.h"
#include "sources/kiss_log_reader.h"

namespace {

constexpr int kFrames = 10000;

void BM_LoadKissLogBytes(benchmark::State& state) {
    const std::string log = kx::bench::RandomKissLog(kFrames);
    kx::Session session;
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    for (auto _ : state) {
        session.Store.Reset();
        session.SessionLog.clear();
        kx::LoadKissLogBytes(router, log);
        benchmark::DoNotOptimize(session.Store.RecordCount());
    }
    if (session.Store.RecordCount() != kFrames) state.SkipWithError("not every frame was decoded");
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadKissLogBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
