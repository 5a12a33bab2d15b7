// The map tab at its size in the main window (the tab page, 717 x 318 pixels): drawing 10000
// fixes and the coastlines anew, as after a selection or a zoom step; rebuilding the track
// from the store, as each live frame does while the map is shown; and hovering, which finds
// the fix under the mouse and makes its text. Processor time of the process.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "decode/clock.h"
#include "track/track_fix.h"
#include "ui/map_view.h"

namespace {

constexpr int kRecords = 10000;
const QSize kMapSize(717, 318);

// 10000 records received every 8 s in passes of 600 records 90 minutes apart, along a polar
// orbit of 95 minutes that drifts west by the earth's turning: the track crosses the
// antimeridian and comes near the poles.
kx::RecordStore& TenThousandFixes() {
    static kx::RecordStore store;
    for (int n = 1; n <= kRecords; ++n) {
        const double seconds = ((n - 1) / 600) * 5400.0 + ((n - 1) % 600) * 8.0;
        const double phase = 2 * M_PI * seconds / 5700;
        kx::TelemetryRecord& record = store.At(n);
        record.ChannelValues[kx::kGpsLatitudeChannel] = std::round(82e6 * std::sin(phase)) / 1e6;
        const double longitude = std::remainder(30 + 57.3 * phase - seconds * 360 / 86164, 360.0);
        record.ChannelValues[kx::kGpsLongitudeChannel] = std::round(longitude * 1e6) / 1e6;
        record.ChannelValues[kx::kGpsAltitudeChannel] = 505 + std::sin(phase);
        record.ChannelValues[1] = 4000 + 3000 * std::sin(phase * 3);
        record.RxTimestamp =
            kx::ReceptionTimestampText({1667952000000 + static_cast<std::int64_t>(seconds * 1000)});
    }
    store.Reset();
    for (int n = 1; n <= kRecords; ++n) store.Append();  // the records filled above
    return store;
}

void Fill(kx::MapView& map) {
    map.resize(kMapSize);
    map.SetTrack(TenThousandFixes(), 1, QStringLiteral("Solar X Volt"), QStringLiteral("mV"));
    map.MarkRecord(5000);
    map.Track();
}

void BM_DrawMap(benchmark::State& state) {
    kx::MapView map;
    Fill(map);
    if (state.range(0) != 0) map.ZoomAt(4, QPointF(300, 100));
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        map.Draw(painter);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::to_string(map.Track().fixes) + " fixes, " +
                   std::to_string(map.Land().rings.size()) + " land outlines" +
                   (state.range(0) ? ", zoomed 4x" : ""));
}
BENCHMARK(BM_DrawMap)
    ->ArgNames({"zoomed"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_RebuildTrack(benchmark::State& state) {
    kx::MapView map;
    Fill(map);
    for (auto _ : state) {
        map.SetTrack(TenThousandFixes(), 1, QStringLiteral("Solar X Volt"), QStringLiteral("mV"));
        benchmark::DoNotOptimize(map.Track().points.data());
    }
}
BENCHMARK(BM_RebuildTrack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The mouse moves along a line across the map; each step finds the fix under it (most steps
// find one of the dense passes) and makes its text.
void BM_Hover(benchmark::State& state) {
    kx::MapView map;
    Fill(map);
    const QRect area = map.MapArea();
    int x = area.left();
    long found = 0;
    for (auto _ : state) {
        x = x + 3 > area.right() ? area.left() : x + 3;
        const int point = map.FixNear(QPointF(x, area.center().y() - 40));
        if (point >= 0) ++found;
        benchmark::DoNotOptimize(map.HoverText(point));
    }
    state.counters["found"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Hover)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
