// Handling one live frame in the main window with 10000 records held: decode, the day's log
// append, the chart drawn again over all records and the view refreshed (offscreen).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "live_bench_support.h"
#include "sources/live_frame_handler.h"
#include "ui/form1.h"

namespace {

void BM_HandleLiveFrameInTheWindow(benchmark::State& state) {
    kx::Session session;
    kx::Form1 form(session, kx::AppConfig{});
    form.show();
    kx::FrameEvents quiet;
    kx::FrameRouter quietRouter{session, quiet};
    kx::LoadKissLogBytes(quietRouter, kx::bench::MakeLiveLog(kx::RecordStore::kCapacity - 1));
    const int held = session.Store.RecordCount();
    form.SelectChannel(1);
    QApplication::processEvents();

    const auto folder = std::filesystem::temp_directory_path() / "kx-live-window-bench";
    std::filesystem::create_directories(folder);
    kx::LiveLogSettings log{folder.string()};
    std::mt19937 random(7);
    std::string received = kx::test::KissDataFrame(kx::bench::RandomTelemetry(random));
    received = received.substr(1, received.size() - 2);

    for (auto _ : state) {
        session.Store.Truncate(held);  // the frame becomes record 10000 each time
        const kx::LiveFrameOutcome outcome = kx::HandleLiveFrame(form.router(), log, received);
        QApplication::processEvents();  // the chart and the view are painted
        if (!outcome.recordAdded) state.SkipWithError("the frame was not decoded");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HandleLiveFrameInTheWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
