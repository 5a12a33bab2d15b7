// Loading a 10000-frame KISS log from memory: unframing, unescaping, classifying and
// decoding every frame into the record store. Reports frames per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "decode/clock.h"
#include "kiss_log_builder.h"
#include "sources/kiss_log_reader.h"

namespace {

constexpr int kFrames = 10000;

// A log as the live client writes it: a text timestamp frame before every telemetry frame.
// The frame bytes are random, so escapes occur as often as in real data.
std::string MakeLog() {
    std::mt19937 random(20221109);
    std::string log;
    std::int64_t millis = 1668023446125;
    for (int n = 0; n < kFrames; ++n) {
        std::string frame(101, '\0');
        for (char& b : frame) b = static_cast<char>(random() & 0xFF);
        log += kx::TimestampFrame(kx::ReceptionTimestampText(kx::UtcMillis{millis}));
        log += kx::test::KissDataFrame(frame);
        millis += 8000;
    }
    return log;
}

void BM_LoadKissLogBytes(benchmark::State& state) {
    const std::string log = MakeLog();
    kx::Session session;
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    for (auto _ : state) {
        session.Store.RecordCount = 0;
        session.SessionLog.clear();
        kx::LoadKissLogBytes(router, log);
        benchmark::DoNotOptimize(session.Store.RecordCount);
    }
    if (session.Store.RecordCount != kFrames) state.SkipWithError("not every frame was decoded");
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadKissLogBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
