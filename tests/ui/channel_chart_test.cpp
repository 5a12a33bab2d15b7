// The chart widget, drawn offscreen at the size it has in the main window.

#include "ui/channel_chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace kx {
namespace {

constexpr int kChartWidth = 705;  // 10575 x 4575 twips at 15 twips to the pixel
constexpr int kChartHeight = 305;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ChannelChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "channel_chart_test";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }

    void SetUp() override {
        chart_ = std::make_unique<ChannelChart>();
        chart_->resize(kChartWidth, kChartHeight);
    }

    // Rows of "HH:nn:ss" labels one second apart from 12:00:00, values from `value(r, s)`.
    template <typename ValueOf>
    void Fill(int rows, int series, ValueOf value) {
        std::vector<double> grid;
        std::vector<QString> labels;
        for (int r = 0; r < rows; ++r) {
            for (int s = 0; s < series; ++s) grid.push_back(value(r, s));
            labels.push_back(QStringLiteral("%1:%2:%3")
                                 .arg(12 + r / 3600, 2, 10, QChar('0'))
                                 .arg(r / 60 % 60, 2, 10, QChar('0'))
                                 .arg(r % 60, 2, 10, QChar('0')));
        }
        std::vector<QString> legend = {"EPS Board Temp", "PA Temp", "OBC Temp"};
        legend.resize(series);
        chart_->SetData(rows, series, grid, labels, legend);
    }

    QImage Render() const { return chart_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<ChannelChart> chart_;
};

double Wave(int r, int s) {
    return 20 + 10 * std::sin(r * 0.05 + s) + 5 * s;
}

int PixelsNear(const QImage& image, const QColor& colour, int tolerance = 0) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance &&
                std::abs(pixel.green() - colour.green()) <= tolerance &&
                std::abs(pixel.blue() - colour.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// The category axis is the lowest row with one unbroken line across most of the width; below
// it come the ticks and then the labels. Returns the runs of inked columns in the label band,
// where runs closer than `minGap` blank columns count as one: labels that touch or overlap merge.
int CountLabelInkRuns(const QImage& image, int minGap) {
    const auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 200; };
    int axisY = image.height() - 1;
    for (; axisY > 0; --axisY) {
        int longest = 0;
        for (int x = 0, run = 0; x < image.width(); ++x) {
            run = inked(x, axisY) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest > image.width() / 2) break;
    }
    const int bandTop = axisY + 6;  // below the 4-pixel ticks
    int runs = 0;
    int blank = minGap;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = bandTop; y < image.height() && !any; ++y) any = inked(x, y);
        if (any && blank >= minGap) ++runs;
        blank = any ? 0 : blank + 1;
    }
    return runs;
}

TEST_F(ChannelChartTest, KeepsWhatItIsGiven) {
    EXPECT_EQ(chart_->RowCount(), 0);
    EXPECT_EQ(chart_->SeriesCount(), 0);
    EXPECT_TRUE(chart_->LabelledRows().empty());

    chart_->SetData(3, 2, {1.5, -2, 3, 4, kNaN, 6}, {"10:00:00", "", "10:00:02"},
                    {"Magn X", "Magn Y"});
    chart_->SetLabelSpacing(2);
    chart_->SetStyle(ChannelChart::Style::Line, 30);
    EXPECT_EQ(chart_->RowCount(), 3);
    EXPECT_EQ(chart_->SeriesCount(), 2);
    EXPECT_EQ(chart_->Value(0, 0), 1.5);
    EXPECT_EQ(chart_->Value(0, 1), -2);
    EXPECT_TRUE(std::isnan(chart_->Value(2, 0)));
    EXPECT_EQ(chart_->Value(2, 1), 6);
    EXPECT_EQ(chart_->RowLabel(1), "");
    EXPECT_EQ(chart_->RowLabel(2), "10:00:02");
    EXPECT_EQ(chart_->LegendText(1), "Magn Y");
    EXPECT_EQ(chart_->LabelSpacing(), 2);
    EXPECT_EQ(chart_->ChartStyle(), ChannelChart::Style::Line);
    EXPECT_EQ(chart_->PenWidth(), 30.0f);
}

// Out of range reads give nothing; a short grid is padded with gaps, not read past.
TEST_F(ChannelChartTest, ReadsOutsideTheDataGiveGaps) {
    chart_->SetData(3, 2, {1.5, -2, 3, 4, kNaN, 6}, {"10:00:00", "", "10:00:02"},
                    {"Magn X", "Magn Y"});
    EXPECT_TRUE(std::isnan(chart_->Value(3, 0)));
    EXPECT_TRUE(std::isnan(chart_->Value(0, 2)));
    EXPECT_EQ(chart_->RowLabel(-1), "");
    EXPECT_EQ(chart_->LegendText(2), "");
    chart_->SetData(4, 1, {7}, {}, {});
    EXPECT_EQ(chart_->Value(0, 0), 7);
    EXPECT_TRUE(std::isnan(chart_->Value(3, 0)));
    EXPECT_EQ(chart_->RowLabel(3), "");
    EXPECT_FALSE(Render().isNull());
}

TEST_F(ChannelChartTest, SeriesColoursPersistAcrossData) {
    for (int s = 1; s <= 3; ++s) EXPECT_TRUE(chart_->SeriesColour(s).isValid()) << s;
    EXPECT_NE(chart_->SeriesColour(1), chart_->SeriesColour(2));
    EXPECT_NE(chart_->SeriesColour(2), chart_->SeriesColour(3));
    EXPECT_FALSE(chart_->SeriesColour(0).isValid());

    chart_->SetSeriesColour(2, QColor(1, 2, 3));
    chart_->SetSeriesColour(4, QColor(9, 9, 9));  // no such series: ignored
    Fill(10, 1, Wave);
    Fill(10, 3, Wave);
    EXPECT_EQ(chart_->SeriesColour(2), QColor(1, 2, 3));
}

TEST_F(ChannelChartTest, FixedSpacingLabelsEveryDRowsFromTheFirst) {
    struct Case {
        int rows;
        int spacing;
    };
    for (const Case c : {Case{101, 2}, Case{175, 4}, Case{10000, 200}}) {
        Fill(c.rows, 1, Wave);
        chart_->SetLabelSpacing(c.spacing);
        std::vector<int> expected;
        for (int r = 0; r < c.rows; r += c.spacing) expected.push_back(r);
        EXPECT_EQ(chart_->LabelledRows(), expected) << c.rows;
        // Upright labels: each is one run of ink, apart from its neighbours.
        EXPECT_EQ(CountLabelInkRuns(Render(), 1), static_cast<int>(expected.size())) << c.rows;
    }
}

TEST_F(ChannelChartTest, AutomaticLabelsAreEvenlyThinnedAndNeverOverlap) {
    Fill(10, 1, Wave);
    EXPECT_EQ(chart_->LabelledRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Side by side; gaps inside one "HH:nn:ss" are narrower than 5 columns.
    EXPECT_EQ(CountLabelInkRuns(Render(), 5), 10);

    Fill(100, 1, Wave);
    const std::vector<int> labelled = chart_->LabelledRows();
    ASSERT_GE(labelled.size(), 25u);  // thinned, but not more than needed
    ASSERT_LT(labelled.size(), 100u);
    const int step = labelled[1];
    for (size_t i = 0; i < labelled.size(); ++i) EXPECT_EQ(labelled[i], static_cast<int>(i) * step);
    EXPECT_GT(labelled.back() + step, 99);
    EXPECT_EQ(CountLabelInkRuns(Render(), 1), static_cast<int>(labelled.size()));

    // A narrower chart keeps fewer labels rather than letting them collide.
    chart_->resize(300, kChartHeight);
    EXPECT_LT(chart_->LabelledRows().size(), labelled.size());
    EXPECT_EQ(CountLabelInkRuns(Render(), 1), static_cast<int>(chart_->LabelledRows().size()));
}

TEST_F(ChannelChartTest, DrawsEverySeriesInItsColour) {
    const QColor colours[3] = {QColor(200, 30, 30), QColor(30, 160, 30), QColor(30, 30, 200)};
    for (int s = 0; s < 3; ++s) chart_->SetSeriesColour(s + 1, colours[s]);
    struct Case {
        ChannelChart::Style style;
        int rows;
        int series;
        double offset;  // shifts the values below zero when negative
    };
    const Case cases[] = {
        {ChannelChart::Style::Bars, 20, 1, 0},      {ChannelChart::Style::Bars, 20, 3, 0},
        {ChannelChart::Style::Bars, 150, 3, -60},   {ChannelChart::Style::Bars, 10000, 1, 0},
        {ChannelChart::Style::Bars, 10000, 3, -30}, {ChannelChart::Style::Line, 20, 2, 0},
        {ChannelChart::Style::Line, 10000, 3, -60},
    };
    for (const Case& c : cases) {
        chart_->SetStyle(c.style, c.style == ChannelChart::Style::Bars ? 1 : 30);
        Fill(c.rows, c.series, [&](int r, int s) { return Wave(r, s) + c.offset; });
        chart_->SetLabelSpacing(c.rows > 100 ? c.rows / 50 : 0);
        const QImage image = Render();
        for (int s = 0; s < c.series; ++s) {
            // Far more than the legend swatch alone.
            EXPECT_GT(PixelsNear(image, colours[s], 12), 400)
                << "rows " << c.rows << " series " << s + 1 << " line "
                << (c.style == ChannelChart::Style::Line);
        }
    }
}

TEST_F(ChannelChartTest, OddDataDrawsWithoutFault) {
    struct Case {
        const char* name;
        int rows;
        std::vector<double> values;
        bool barsVisible;  // whether anything beyond the legend shows in the series colour
        bool lineVisible;
    };
    const Case cases[] = {
        {"no rows", 0, {}, false, false},
        {"only gaps", 3, {kNaN, kInf, -kInf}, false, false},
        {"gaps among values", 5, {1, kNaN, 3, kInf, 2}, true, true},
        {"all equal", 4, {5, 5, 5, 5}, true, true},
        {"all equal negative", 4, {-5, -5, -5, -5}, true, true},
        {"all zero", 3, {0, 0, 0}, false, true},
        {"one row", 1, {42}, true, true},
        {"extremes", 3, {DBL_MAX, -DBL_MAX, DBL_MIN}, true, true},
        {"tiny steps", 3, {1e9, 1e9 + 1e-6, 1e9}, true, true},
    };
    const QColor colour = chart_->SeriesColour(1);
    for (const auto style : {ChannelChart::Style::Bars, ChannelChart::Style::Line}) {
        chart_->SetStyle(style, 30);
        chart_->SetData(1, 1, {kNaN}, {""}, {"Proc Time"});
        const int legendOnly = PixelsNear(Render(), colour, 40);
        for (const Case& c : cases) {
            chart_->SetData(c.rows, 1, c.values, std::vector<QString>(c.rows), {"Proc Time"});
            const QImage image = Render();
            ASSERT_FALSE(image.isNull()) << c.name;
            const bool visible = style == ChannelChart::Style::Bars ? c.barsVisible : c.lineVisible;
            EXPECT_EQ(PixelsNear(image, colour, 40) > legendOnly + 3, visible)
                << c.name << " line " << (style == ChannelChart::Style::Line);
        }
    }
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

class ChartLimitsTest : public ChannelChartTest {};

// Limits on a bar chart: the bars stand on zero, so the room below a low limit is shaded only
// in a strip beside the line, not over most of the plot; close warning and critical lines stay
// apart.
TEST_F(ChartLimitsTest, BarChartShadesAStripBesideItsLimitsAndKeepsTheLinesApart) {
    Fill(200, 1, [](int r, int) { return 7900.0 + r % 7; });
    chart_->SetStyle(ChannelChart::Style::Bars, 1);
    const QImage plain = Render();
    chart_->SetLimitLines(ChannelChart::LimitLines{7800, 8200, 7790, 8400});
    const QImage limited = Render();
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) changed += plain.pixel(x, y) != limited.pixel(x, y);
    }
    EXPECT_LT(changed, plain.width() * plain.height() / 5);
    // The dashed lines of 7800 and 7790 (less than a pixel apart at this scale) on rows of
    // their own.
    std::set<int> warningRows, criticalRows;
    for (int y = 0; y < limited.height(); ++y) {
        int warning = 0, critical = 0;
        for (int x = 0; x < limited.width(); ++x) {
            const QColor pixel = limited.pixelColor(x, y);
            warning += pixel == QColor(200, 140, 0);
            critical += pixel == QColor(200, 0, 0);
        }
        if (warning > limited.width() / 4) warningRows.insert(y);
        if (critical > limited.width() / 4) criticalRows.insert(y);
    }
    ASSERT_FALSE(warningRows.empty());
    ASSERT_FALSE(criticalRows.empty());
    EXPECT_GE(*criticalRows.begin() - *warningRows.rbegin(), 2);
}

}  // namespace
}  // namespace kx
