// Drawing the channel chart at its size in the main window (10575 x 4575 twips, 705 x 305
// pixels), as the window repaints it after every selection and every live frame; and the
// analysis steps at 10000 records: a zoom or pan step redrawn, the record under the mouse
// found and its cursor line shown, the time axis drawn. Runs on the platform Qt is given
// (offscreen unless QT_QPA_PLATFORM says otherwise, e.g. xcb under Xvfb).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

#include "ui/channel_chart.h"

namespace {

constexpr double kFirstReception = 1667952000;  // 2022-11-09 00:00:00 UTC

// What the chart is handed: values, row labels and record times.
struct ChartData {
    std::vector<double> grid;
    std::vector<QString> labels;
    kx::ChannelChart::RecordTimes times;
};

// `rows` records of `series` waves, received every 8 s in passes of 600 records 90 minutes
// apart, as a day of passes looks on the time axis.
ChartData MakeData(int rows, int series) {
    ChartData data;
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < series; ++s) {
            data.grid.push_back(20 + 10 * std::sin(r * 0.01 + s) + (r % 7));
        }
        data.labels.push_back(QStringLiteral("%1:%2:%3")
                                  .arg(r / 3600 % 24, 2, 10, QChar('0'))
                                  .arg(r / 60 % 60, 2, 10, QChar('0'))
                                  .arg(r % 60, 2, 10, QChar('0')));
        data.times.reception.push_back(kFirstReception + (r / 600) * 5400.0 + (r % 600) * 8.0);
        data.times.onBoard.push_back(data.times.reception.back() - 2);
    }
    return data;
}

void Fill(kx::ChannelChart& chart, int rows, int series) {
    ChartData data = MakeData(rows, series);
    chart.SetData(rows, series, std::move(data.grid), std::move(data.labels),
                  {"Gyroscope X", "Gyroscope Y", "Gyroscope Z"}, std::move(data.times));
    // The caller's rule: automatic up to 100 rows, otherwise rows / 50, halves to even.
    chart.SetLabelSpacing(rows > 100 ? static_cast<int>(std::nearbyint(rows / 50.0)) : 0);
}

// Shows the chart as a window and waits until the platform has exposed it: before that a
// repaint draws nothing.
void ShowExposed(kx::ChannelChart& chart) {
    chart.show();
    QElapsedTimer waited;
    waited.start();
    while (!(chart.windowHandle() != nullptr && chart.windowHandle()->isExposed()) &&
           waited.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication::processEvents();
}

void SetStyle(kx::ChannelChart& chart, bool line) {
    chart.SetStyle(line ? kx::ChannelChart::Style::Line : kx::ChannelChart::Style::Bars,
                   line ? 30 : 1);
}

// args: rows, series, 0 for bars or 1 for a line. 600 rows fit the plot's 650-odd pixel columns
// and draw every point; 700 and 10000 rows draw one bar or stroke per column. Every iteration
// draws the chart anew (setting the style discards the kept drawing), as a selection does.
void BM_DrawChart(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const bool line = state.range(2) != 0;
    kx::ChannelChart chart;
    chart.resize(705, 305);
    Fill(chart, rows, static_cast<int>(state.range(1)));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SetStyle(chart, line);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(line ? "line" : "bars");
}
BENCHMARK(BM_DrawChart)
    ->ArgNames({"rows", "series", "line"})
    ->ArgsProduct({{600, 700, 10000}, {1, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The time axis over 10000 records (17 passes with gaps between them), drawn anew.
void BM_DrawTimeAxis(benchmark::State& state) {
    const bool line = state.range(1) != 0;
    kx::ChannelChart chart;
    chart.resize(705, 305);
    Fill(chart, 10000, static_cast<int>(state.range(0)));
    chart.SetTimeAxis(true);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SetStyle(chart, line);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(line ? "line" : "bars");
}
BENCHMARK(BM_DrawTimeAxis)
    ->ArgNames({"series", "line"})
    ->ArgsProduct({{1, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One wheel notch in or out around the middle (alternating, so the view stays zoomed at about
// a quarter of the records), or one 10-pixel pan step back and forth, each redrawn: into an
// image, or (screen) on the shown widget through the platform's backing store.
// args: 0 zoom / 1 pan, 0 row slots / 1 time axis, 0 bars / 1 line, 0 image / 1 screen.
void BM_ZoomPanStep(benchmark::State& state) {
    const bool pan = state.range(0) != 0;
    const bool line = state.range(2) != 0;
    const bool screen = state.range(3) != 0;
    kx::ChannelChart chart;
    chart.resize(705, 305);
    if (screen) ShowExposed(chart);
    Fill(chart, 10000, 1);
    chart.SetTimeAxis(state.range(1) != 0);
    SetStyle(chart, line);
    const double middle = chart.PlotArea().center().x();
    chart.ZoomAt(4, middle);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    chart.render(&image);
    // A pan is a drag: the button stays down and the mouse moves 10 pixels one way, then back.
    // It runs right of the plot, where no record is under the mouse: the figure is the pan's
    // redraw, without the readout of a hovered record.
    const auto mouse = [&chart](QEvent::Type type, double x) {
        const QPointF at(x, chart.PlotArea().center().y());
        QMouseEvent event(type, at, chart.mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&chart, &event);
    };
    const double besidePlot = chart.PlotArea().right() + 20;
    if (pan) mouse(QEvent::MouseButtonPress, besidePlot);
    bool forth = true;
    for (auto _ : state) {
        if (pan) {
            mouse(QEvent::MouseMove, forth ? besidePlot - 10 : besidePlot);
        } else {
            chart.ZoomAt(forth ? 1.25 : 0.8, middle);
        }
        forth = !forth;
        if (screen) {
            chart.repaint();
        } else {
            chart.render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::string(pan ? "pan" : "zoom") + (state.range(1) ? " time" : " rows") +
                   (line ? " line" : " bars") + (screen ? " screen" : " image"));
}
BENCHMARK(BM_ZoomPanStep)
    ->ArgNames({"pan", "time", "line", "screen"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Handing over new data, as every selection and live frame does: the drawing order, the gaps
// and the range summaries are built again (the data itself is made once, and copied in).
// args: series, 0 row slots / 1 time axis.
void BM_SetData(benchmark::State& state) {
    const int series = static_cast<int>(state.range(0));
    const ChartData data = MakeData(10000, series);
    kx::ChannelChart chart;
    chart.resize(705, 305);
    chart.SetTimeAxis(state.range(1) != 0);
    for (auto _ : state) {
        chart.SetData(10000, series, data.grid, data.labels,
                      {"Gyroscope X", "Gyroscope Y", "Gyroscope Z"}, data.times);
    }
}
BENCHMARK(BM_SetData)
    ->ArgNames({"series", "time"})
    ->ArgsProduct({{1, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The mouse moves a few pixels over 10000 records on the time axis: the nearest record is
// found, its readout text made, and the strips of the old and the new cursor line painted over
// the kept drawing on the shown widget. The first variant only finds the record and makes the
// readout.
void BM_Hover(benchmark::State& state) {
    const bool repaint = state.range(0) != 0;
    kx::ChannelChart chart;
    chart.resize(705, 305);
    ShowExposed(chart);
    Fill(chart, 10000, 3);
    chart.SetTimeAxis(true);
    chart.repaint();
    const QRect plot = chart.PlotArea();
    int x = plot.left();
    for (auto _ : state) {
        x = x + 7 > plot.right() ? plot.left() : x + 7;
        const QPointF at(x, plot.center().y());
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        benchmark::DoNotOptimize(chart.ReadoutText(chart.HoveredRow()));
        if (repaint) QApplication::processEvents();  // paints the cursor strips on screen
    }
    state.SetLabel(repaint ? "pick + readout + repaint" : "pick + readout");
}
BENCHMARK(BM_Hover)->ArgNames({"repaint"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
