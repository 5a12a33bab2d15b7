// Drawing the channel chart at its size in the main window (10575 x 4575 twips, 705 x 305
// pixels), as the window repaints it after every selection and every live frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "ui/channel_chart.h"

namespace {

// args: rows, series, 0 for bars or 1 for a line. 600 rows fit the plot's 650-odd pixel columns
// and draw every point; 700 and 10000 rows draw one bar or stroke per column.
void BM_DrawChart(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int series = static_cast<int>(state.range(1));
    const bool line = state.range(2) != 0;

    kx::ChannelChart chart;
    chart.resize(705, 305);
    std::vector<double> grid;
    std::vector<QString> labels;
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < series; ++s) grid.push_back(20 + 10 * std::sin(r * 0.01 + s) + (r % 7));
        labels.push_back(QStringLiteral("%1:%2:%3")
                             .arg(r / 3600 % 24, 2, 10, QChar('0'))
                             .arg(r / 60 % 60, 2, 10, QChar('0'))
                             .arg(r % 60, 2, 10, QChar('0')));
    }
    chart.SetData(rows, series, grid, labels, {"Gyroscope X", "Gyroscope Y", "Gyroscope Z"});
    // The caller's rule: automatic up to 100 rows, otherwise rows / 50, halves to even.
    chart.SetLabelSpacing(rows > 100 ? static_cast<int>(std::nearbyint(rows / 50.0)) : 0);
    chart.SetStyle(line ? kx::ChannelChart::Style::Line : kx::ChannelChart::Style::Bars,
                   line ? 30 : 1);

    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(line ? "line" : "bars");
}
BENCHMARK(BM_DrawChart)
    ->ArgNames({"rows", "series", "line"})
    ->ArgsProduct({{600, 700, 10000}, {1, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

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
