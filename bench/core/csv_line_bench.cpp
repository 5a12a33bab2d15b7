// Formatting CSV record lines: the reception time and the 52 values of records decoded from
// random frames, whose gyroscope and GPS channels hold hundredths and millionths and whose
// magnetometer channels hold values that need all 15 digits. Reports lines per second.

#include <benchmark/benchmark.h>

#include <string>

#include "decode/number_text.h"
#include "export/csv_export.h"
#include "random_kiss_log.h"
#include "sources/kiss_log_reader.h"

namespace {

constexpr int kFrames = 10000;

void BM_AppendCsvRecordLine(benchmark::State& state) {
    kx::Session session;
    kx::FrameEvents events;
    kx::FrameRouter router{session, events};
    kx::LoadKissLogBytes(router, kx::bench::RandomKissLog(kFrames));
    const kx::RecordStore& store = session.Store;
    if (store.RecordCount() != kFrames) state.SkipWithError("not every frame was decoded");
    const std::string& separator = kx::UserDecimalSeparator();
    std::string text;
    for (auto _ : state) {
        for (int n = 1; n <= store.RecordCount(); ++n) {
            text.clear();
            kx::AppendCsvRecordLine(text, store.At(n), separator);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendCsvRecordLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
