// Formatting CSV record lines: the reception time and the 52 values of records decoded from
// random frames, whose gyroscope and GPS channels hold hundredths and millionths and whose
// magnetometer channels hold values that need all 15 digits; and of the records of the sample
// log, whose values are mostly small whole numbers, as a satellite's are. Reports lines per
// second.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "decode/number_text.h"
#include "export/csv_export.h"
#include "random_kiss_log.h"
#include "sources/kiss_log_reader.h"

namespace {

constexpr int kFrames = 10000;

// Formats the CSV line of every record the log's bytes decode to, `state`'s iterations times.
void FormatLinesOf(benchmark::State& state, const std::string& log) {
    kx::Session session;
    kx::FrameEvents events;
    kx::FrameRouter router{session, events};
    kx::LoadKissLogBytes(router, log);
    const kx::RecordStore& store = session.Store;
    if (store.RecordCount() == 0) state.SkipWithError("no frame was decoded");
    const std::string& separator = kx::UserDecimalSeparator();
    std::string text;
    for (auto _ : state) {
        for (int n = 1; n <= store.RecordCount(); ++n) {
            text.clear();
            kx::AppendCsvRecordLine(text, store.At(n), separator);
            benchmark::DoNotOptimize(text.data());
        }
    }
    const auto lines = state.iterations() * store.RecordCount();
    state.SetItemsProcessed(lines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void BM_AppendCsvRecordLine(benchmark::State& state) {
    FormatLinesOf(state, kx::bench::RandomKissLog(kFrames));
}
BENCHMARK(BM_AppendCsvRecordLine)->Unit(benchmark::kMillisecond);

void BM_AppendCsvRecordLineOfSampleLog(benchmark::State& state) {
    std::ifstream file(KX_SAMPLE_LOG, std::ios::binary);
    FormatLinesOf(state, std::string(std::istreambuf_iterator<char>(file), {}));
}
BENCHMARK(BM_AppendCsvRecordLineOfSampleLog)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
