// Rows added to the chart (a live frame's record) against the same rows handed over whole: the
// data, the time axis and its gaps, the zoom, the labels and the drawn picture agree, for single
// and group charts, bars and lines, limit lines, and times that arrive out of order.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "ui/channel_chart.h"
#include "ui/chart_time.h"

namespace kx {
namespace {

constexpr int kChartWidth = 705;
constexpr int kChartHeight = 305;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMidnight = 1667952000;  // 2022-11-09 00:00:00 UTC

enum class Zoom { None, Middle, Newest };

struct AppendCase {
    const char* name;
    int series;
    bool timeAxis;
    Zoom zoom;
    ChannelChart::Style style;
    bool limits;
    int lateRow;  // a row received before the rows before it (-1: none)
    int held;     // rows handed over first
    int added;    // then added, `step` at a time
    int step;
};

void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << c.name;
}

// Row r: passes of 150 records 8 s apart and 90 minutes between passes; some records without
// a reception time (the on-board time stands in), a few without any time, some received in
// the same millisecond as the one before.
double Reception(int r, int lateRow) {
    if (r % 89 == 11 || r % 53 == 7) return kNaN;
    if (r == lateRow) return kMidnight + 8.0 * (r - 40);
    const int same = r % 61 == 9 ? 1 : 0;
    return kMidnight + 8.0 * (r - same) + 5400.0 * (r / 150);
}

double OnBoard(int r) {
    return r % 53 == 7 ? kMidnight + 8.0 * r + 5400.0 * (r / 150) + 0.5 : kNaN;
}

double Value(int r, int s) {
    if (s == 0 && r % 97 == 5) return kNaN;
    return (r * 37 % 101) - 30 + 12.5 * s;
}

// Rows `first` to `end` - 1 as SetData and AppendRows take them.
struct Rows {
    std::vector<double> grid;
    std::vector<QString> labels;
    ChannelChart::RecordTimes times;
};

Rows MakeRows(int first, int end, int series, int lateRow) {
    Rows rows;
    for (int r = first; r < end; ++r) {
        for (int s = 0; s < series; ++s) rows.grid.push_back(Value(r, s));
        const double time = Reception(r, lateRow);
        rows.labels.push_back(std::isnan(time) ? QString() : UtcText(time).mid(11, 8));
        rows.times.reception.push_back(time);
        rows.times.onBoard.push_back(OnBoard(r));
    }
    return rows;
}

class ChartAppendTest : public ::testing::TestWithParam<AppendCase> {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "chart_append_test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    }

    static std::unique_ptr<ChannelChart> MakeChart(const AppendCase& c) {
        auto chart = std::make_unique<ChannelChart>();
        chart->resize(kChartWidth, kChartHeight);
        chart->SetStyle(c.style, c.style == ChannelChart::Style::Bars ? 1 : 30);
        chart->SetTimeAxis(c.timeAxis);
        if (c.limits) chart->SetLimitLines(ChannelChart::LimitLines{-10, 50, -25, 65});
        return chart;
    }

    // What the window does with a load: all rows at once, named and with units.
    static void Hand(ChannelChart& chart, const AppendCase& c, int rows) {
        Rows data = MakeRows(0, rows, c.series, c.lateRow);
        std::vector<QString> legend = {"Magn X", "Magn Y", "Magn Z"};
        legend.resize(static_cast<std::size_t>(c.series));
        chart.SetData(rows, c.series, std::move(data.grid), std::move(data.labels),
                      std::move(legend), std::move(data.times));
        chart.SetSeriesUnits(std::vector<QString>(static_cast<std::size_t>(c.series), "nT"));
        chart.SetLabelSpacing(rows > 100 ? rows / 50 : 0);
    }

    static QImage Render(ChannelChart& chart) {
        return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static void ExpectSameChart(ChannelChart& appended, ChannelChart& handed, bool picture) {
        ASSERT_EQ(appended.RowCount(), handed.RowCount());
        ASSERT_EQ(appended.SeriesCount(), handed.SeriesCount());
        for (int r = 0; r < handed.RowCount(); ++r) {
            for (int s = 0; s < handed.SeriesCount(); ++s) {
                const double a = appended.Value(r, s);
                const double h = handed.Value(r, s);
                ASSERT_TRUE(a == h || (std::isnan(a) && std::isnan(h))) << r << " " << s;
            }
            ASSERT_EQ(appended.ReadoutText(r), handed.ReadoutText(r)) << r;  // times, units
            ASSERT_EQ(appended.RowLabel(r), handed.RowLabel(r)) << r;
        }
        EXPECT_EQ(appended.ViewStart(), handed.ViewStart());
        EXPECT_EQ(appended.ViewEnd(), handed.ViewEnd());
        EXPECT_EQ(appended.IsZoomed(), handed.IsZoomed());
        EXPECT_EQ(appended.RowsAfterGaps(), handed.RowsAfterGaps());
        EXPECT_EQ(appended.RecordsWithoutTime(), handed.RecordsWithoutTime());
        EXPECT_EQ(appended.PlotArea(), handed.PlotArea());
        EXPECT_EQ(appended.LabelledRows(), handed.LabelledRows());
        EXPECT_EQ(appended.TimeAxisTicks(), handed.TimeAxisTicks());
        EXPECT_EQ(appended.ValueAxisTicks(), handed.ValueAxisTicks());
        for (int x = 0; x < kChartWidth; x += 7) {
            ASSERT_EQ(appended.NearestRow(x), handed.NearestRow(x)) << x;
        }
        if (picture) {
            EXPECT_TRUE(Render(appended) == Render(handed));
        }
    }
};

TEST_P(ChartAppendTest, AddedRowsShowWhatTheWholeDataShows) {
    const AppendCase& c = GetParam();
    const auto appended = MakeChart(c);
    const auto handed = MakeChart(c);
    for (ChannelChart* chart : {appended.get(), handed.get()}) {
        Hand(*chart, c, c.held);
        const QRect plot = chart->PlotArea();
        if (c.zoom == Zoom::Middle) chart->ZoomAt(4, plot.left() + plot.width() * 0.4);
        if (c.zoom == Zoom::Newest) chart->ZoomAt(4, plot.left() + plot.width());
    }
    ExpectSameChart(*appended, *handed, true);

    const int end = c.held + c.added;
    for (int first = c.held; first < end; first += c.step) {
        const int last = std::min(first + c.step, end);
        Rows rows = MakeRows(first, last, c.series, c.lateRow);
        appended->AppendRows(last - first, rows.grid, std::move(rows.labels), rows.times);
        appended->SetLabelSpacing(last > 100 ? last / 50 : 0);
        Hand(*handed, c, last);
        ExpectSameChart(*appended, *handed, (first - c.held) % (4 * c.step) == 0 || last == end);
        if (HasFatalFailure()) return;
    }
    if (c.zoom != Zoom::None) {  // new rows show all when the view showed the newest
        EXPECT_EQ(appended->IsZoomed(), c.zoom == Zoom::Middle);
    }
}

using Style = ChannelChart::Style;

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartAppendTest,
    ::testing::Values(
        // name, series, time axis, zoom, style, limits, late row, held, added, step
        AppendCase{"SlotsBars", 1, false, Zoom::None, Style::Bars, false, -1, 1200, 12, 1},
        AppendCase{"SlotsLineZoomed", 1, false, Zoom::Middle, Style::Line, false, -1, 1200, 12, 1},
        AppendCase{"SlotsAtNewest", 1, false, Zoom::Newest, Style::Bars, true, -1, 1200, 6, 1},
        AppendCase{"FromEmpty", 1, false, Zoom::None, Style::Line, false, -1, 0, 160, 40},
        AppendCase{"GroupSlots", 3, false, Zoom::None, Style::Bars, false, -1, 300, 12, 3},
        AppendCase{"TimeBars", 1, true, Zoom::None, Style::Bars, true, -1, 1200, 12, 1},
        AppendCase{"TimeLineZoomed", 1, true, Zoom::Middle, Style::Line, false, -1, 1200, 12, 1},
        AppendCase{"TimeGroupAtNewest", 3, true, Zoom::Newest, Style::Line, false, -1, 590, 20, 2},
        AppendCase{"TimeFromOnePoint", 1, true, Zoom::None, Style::Bars, false, -1, 1, 30, 1},
        AppendCase{"TimeLateRow", 1, true, Zoom::None, Style::Line, false, 1205, 1200, 12, 1}),
    [](const ::testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx
