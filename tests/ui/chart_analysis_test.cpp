// The chart as an analysis tool, on the real widget offscreen: the time axis and its ticks,
// gaps, zoom and pan, the record under the mouse, saving and copying, the context menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>
#include <memory>

#include "scoped_mount.h"
#include "ui/channel_chart.h"
#include "ui/chart_time.h"

namespace kx {
namespace {

constexpr int kChartWidth = 705;
constexpr int kChartHeight = 305;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDay = 86400;
// 2022-11-09 00:00:00 UTC
constexpr double kMidnight = 1667952000;

class ChartAnalysisTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "chart_analysis_test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    }

    void SetUp() override {
        chart_ = std::make_unique<ChannelChart>();
        chart_->resize(kChartWidth, kChartHeight);
    }

    // One series; row r received at times[r] (NaN: no time), value value(r).
    template <typename ValueOf>
    void Fill(const std::vector<double>& times, ValueOf value,
              const QString& legend = "Battery Volt") {
        const int rows = static_cast<int>(times.size());
        std::vector<double> grid;
        std::vector<QString> labels;
        for (int r = 0; r < rows; ++r) {
            grid.push_back(value(r));
            labels.push_back(std::isnan(times[r]) ? QString() : UtcText(times[r]).mid(11, 8));
        }
        ChannelChart::RecordTimes recordTimes{times, std::vector<double>(times.size(), kNaN)};
        chart_->SetData(rows, 1, grid, labels, {legend}, recordTimes);
        chart_->SetSeriesUnits({"mV"});
    }

    // `rows` records evenly spread over `span` seconds from `start`.
    static std::vector<double> Evenly(int rows, double span, double start = kMidnight) {
        std::vector<double> times;
        for (int r = 0; r < rows; ++r) times.push_back(start + span * r / (rows - 1));
        return times;
    }

    QImage Render() const { return chart_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Whether the column x of the plot holds a pixel of the series colour.
    bool SeriesInColumn(const QImage& image, int x) const {
        const QRect plot = chart_->PlotArea();
        const QColor colour = chart_->SeriesColour(1);
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 12 &&
                std::abs(pixel.green() - colour.green()) < 12 &&
                std::abs(pixel.blue() - colour.blue()) < 12) {
                return true;
            }
        }
        return false;
    }

    void Wheel(double pixelX, int notches) {
        const QPointF at(pixelX, chart_->PlotArea().center().y());
        QWheelEvent event(at, chart_->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart_.get(), &event);
    }

    // A drag with the left button from `fromX` to `toX`.
    void Drag(double fromX, double toX) {
        Mouse(QEvent::MouseButtonPress, fromX);
        Mouse(QEvent::MouseMove, toX);
        Mouse(QEvent::MouseButtonRelease, toX, Qt::NoButton);
    }

    void Mouse(QEvent::Type type, double pixelX, Qt::MouseButtons buttons = Qt::LeftButton) {
        const QPointF at(pixelX, chart_->PlotArea().center().y());
        QMouseEvent event(type, at, chart_->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(chart_.get(), &event);
    }

    std::unique_ptr<ChannelChart> chart_;
};

double Ramp(int r) {
    return 1000 + r;
}

// The step follows the visible span, from seconds to years; ticks sit on round UTC times and
// never crowd the axis.
TEST_F(ChartAnalysisTest, TimeAxisChoosesRoundTicksForTheSpan) {
    struct Case {
        double span;
        TimeStep step;
    };
    const Case cases[] = {
        {5, {1, 0}},                 // seconds
        {40, {5, 0}},                //
        {4 * 60, {30, 0}},           // minutes
        {80 * 60, {600, 0}},         //
        {8 * 3600, {3600, 0}},       // hours
        {2 * kDay, {6 * 3600, 0}},   //
        {8 * kDay, {kDay, 0}},       // days
        {42 * kDay, {7 * kDay, 0}},  // weeks, from Monday
        {240 * kDay, {0, 1}},        // months
        {1500 * kDay, {0, 6}},       //
    };
    chart_->SetTimeAxis(true);
    for (const Case& c : cases) {
        Fill(Evenly(101, c.span), Ramp);
        EXPECT_EQ(chart_->TimeAxisStep(), c.step) << c.span;
        const std::vector<double> ticks = chart_->TimeAxisTicks();
        ASSERT_GE(ticks.size(), 2u) << c.span;
        EXPECT_LE(ticks.size(), 14u) << c.span;
        for (const double tick : ticks) {
            EXPECT_GE(tick, chart_->ViewStart());
            EXPECT_LE(tick, chart_->ViewEnd());
            const QString text = UtcText(tick);
            if (c.step.months > 0) {
                EXPECT_TRUE(text.mid(8) == "01 00:00:00.000") << text.toStdString();
            } else if (c.step.seconds == 7 * kDay) {
                EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(tick), Qt::UTC).date().dayOfWeek(),
                          1);
            } else {
                EXPECT_EQ(std::fmod(tick, c.step.seconds), 0) << text.toStdString();
            }
        }
    }
}

TEST_F(ChartAnalysisTest, TickTextsNameTheDateWhereTheDayChanges) {
    const TimeStep hours{6 * 3600, 0};
    EXPECT_EQ(TickTimeText(kMidnight + 18 * 3600, hours), "18:00");
    EXPECT_EQ(TickDateText(kMidnight + 18 * 3600, hours), "2022-11-09");
    EXPECT_FALSE(DateLineChanges(kMidnight + 6 * 3600, kMidnight + 18 * 3600, hours));
    EXPECT_TRUE(DateLineChanges(kMidnight + 18 * 3600, kMidnight + kDay, hours));
    EXPECT_EQ(TickTimeText(kMidnight + 30, TimeStep{5, 0}), "00:00:30");
    EXPECT_EQ(TickTimeText(kMidnight, TimeStep{kDay, 0}), "11-09");
    EXPECT_EQ(TickTimeText(kMidnight, TimeStep{0, 1}), "2022-11");
}

// Two passes an hour apart: the line breaks and the hour between them stays empty; a record
// without any time is left out and counted.
TEST_F(ChartAnalysisTest, GapsBreakTheLineAndLeaveTheTimeEmpty) {
    std::vector<double> times = Evenly(20, 190);
    const std::vector<double> second = Evenly(20, 190, kMidnight + 3600);
    times.insert(times.end(), second.begin(), second.end());
    times.push_back(kNaN);
    Fill(times, [](int r) { return 50 + r % 7; });
    chart_->SetStyle(ChannelChart::Style::Line, 30);

    chart_->SetTimeAxis(false);
    EXPECT_TRUE(chart_->RowsAfterGaps().empty());
    chart_->SetTimeAxis(true);
    EXPECT_EQ(chart_->RowsAfterGaps(), std::vector<int>{20});
    EXPECT_EQ(chart_->RecordsWithoutTime(), 1);

    const QImage image = Render();
    const double middleOfGap = chart_->PixelOf(kMidnight + 1800);
    EXPECT_FALSE(SeriesInColumn(image, static_cast<int>(middleOfGap)));
    EXPECT_TRUE(SeriesInColumn(image, static_cast<int>(chart_->PixelOf(kMidnight + 100))));
    EXPECT_TRUE(SeriesInColumn(image, static_cast<int>(chart_->PixelOf(kMidnight + 3700))));
    // The empty hour takes most of the width.
    EXPECT_GT(chart_->PixelOf(kMidnight + 3600) - chart_->PixelOf(kMidnight + 190),
              0.8 * chart_->PlotArea().width());

    // Regular spacing with jitter is no gap; one spacing alone cannot be one.
    EXPECT_EQ(GapsBefore({0, 10, 21, 30, 41, 50}), std::vector<bool>(6, false));
    EXPECT_EQ(GapsBefore({0, 1000}), std::vector<bool>(2, false));
    EXPECT_EQ(GapsBefore({0, 10, 10, 20, 71}),
              (std::vector<bool>{false, false, false, false, true}));
}

// The wheel zooms around the cursor: the record under it stays under it. Zooming out past
// everything, a double-click, or Reset zoom show all again.
TEST_F(ChartAnalysisTest, ZoomsAroundTheCursorAndResets) {
    for (const bool timeAxis : {false, true}) {
        chart_->SetTimeAxis(timeAxis);
        Fill(Evenly(1000, 999 * 10), Ramp);
        const QRect plot = chart_->PlotArea();
        const double cursor = plot.left() + plot.width() * 0.3;
        const int under = chart_->NearestRow(cursor);

        Wheel(cursor, 3);
        EXPECT_TRUE(chart_->IsZoomed());
        EXPECT_NEAR(chart_->NearestRow(cursor), under, 1) << timeAxis;
        const double spanIn = chart_->ViewEnd() - chart_->ViewStart();
        Wheel(cursor, 2);
        EXPECT_LT(chart_->ViewEnd() - chart_->ViewStart(), spanIn);
        EXPECT_NEAR(chart_->NearestRow(cursor), under, 1) << timeAxis;
        // y follows the visible third of the ramp 1000..1999, without reaching down to zero.
        const auto ticks = chart_->ValueAxisTicks();
        EXPECT_GE(ticks.front().first, 1000) << timeAxis;
        EXPECT_LT(ticks.back().first - ticks.front().first, 600) << timeAxis;

        Wheel(cursor, -10);
        EXPECT_FALSE(chart_->IsZoomed());

        Wheel(cursor, 4);
        Mouse(QEvent::MouseButtonDblClick, cursor);
        EXPECT_FALSE(chart_->IsZoomed());
        Wheel(plot.left() + plot.width(), 4);  // the newest records stay at the right edge
        EXPECT_TRUE(chart_->IsZoomed());
        EXPECT_EQ(chart_->NearestRow(plot.right()), 999);
        chart_->ResetZoom();
        EXPECT_FALSE(chart_->IsZoomed());
    }
}

// A drag pans the zoomed view with the mouse and stops at the ends; it is not a click.
TEST_F(ChartAnalysisTest, DragPansTheZoomedView) {
    Fill(Evenly(1000, 9990), Ramp);
    int clicked = 0;
    QObject::connect(chart_.get(), &ChannelChart::RecordClicked, [&](int) { ++clicked; });
    const QRect plot = chart_->PlotArea();
    Wheel(plot.center().x(), 5);
    const double start = chart_->ViewStart();
    const double rowsPerPixel = (chart_->ViewEnd() - start) / plot.width();

    Mouse(QEvent::MouseButtonPress, 300);
    Mouse(QEvent::MouseMove, 350);
    Mouse(QEvent::MouseMove, 400);
    Mouse(QEvent::MouseButtonRelease, 400, Qt::NoButton);
    EXPECT_NEAR(chart_->ViewStart(), start - 100 * rowsPerPixel, 1e-6);
    EXPECT_EQ(clicked, 0);

    Drag(400, 400 - 1e6);  // far beyond the newest record: the view stops there
    EXPECT_DOUBLE_EQ(chart_->ViewEnd(), 1000);
    EXPECT_TRUE(chart_->IsZoomed());
}

// New records keep the zoom unless the view showed the newest one.
TEST_F(ChartAnalysisTest, NewRecordsKeepTheZoomUnlessItShowedTheNewest) {
    Fill(Evenly(500, 4990), Ramp);
    const QRect plot = chart_->PlotArea();
    Wheel(plot.left() + 10, 5);
    const double start = chart_->ViewStart();
    const double end = chart_->ViewEnd();
    Fill(Evenly(501, 5000), Ramp);
    EXPECT_TRUE(chart_->IsZoomed());
    EXPECT_EQ(chart_->ViewStart(), start);
    EXPECT_EQ(chart_->ViewEnd(), end);

    Drag(300, 300 - 1e6);  // now showing the newest
    Fill(Evenly(502, 5010), Ramp);
    EXPECT_FALSE(chart_->IsZoomed());
}

// The pick takes the record nearest in x among those in view: at both edges, and on either
// side of a gap; on the time axis records come in time order whatever their order in the store.
TEST_F(ChartAnalysisTest, PicksTheNearestRecordAtEdgesAndGaps) {
    Fill(Evenly(300, 2990), Ramp);
    const QRect plot = chart_->PlotArea();
    EXPECT_EQ(chart_->NearestRow(plot.left()), 0);
    EXPECT_EQ(chart_->NearestRow(plot.left() - 50), 0);
    EXPECT_EQ(chart_->NearestRow(plot.right()), 299);
    EXPECT_EQ(chart_->NearestRow(plot.right() + 50), 299);
    Wheel(plot.center().x(), 6);
    const int first = chart_->NearestRow(plot.left());
    EXPECT_GT(first, 0);
    EXPECT_GE(first + 0.5, chart_->ViewStart());
    EXPECT_LT(chart_->NearestRow(plot.right()), 299);

    // Rows 0-9 every 10 s, then rows 10-19 from 1000 s; row 20 was received between them.
    std::vector<double> times = Evenly(10, 90);
    const std::vector<double> later = Evenly(10, 90, kMidnight + 1000);
    times.insert(times.end(), later.begin(), later.end());
    times.push_back(kMidnight + 95);
    chart_->SetTimeAxis(true);
    Fill(times, Ramp);
    EXPECT_EQ(chart_->NearestRow(chart_->PixelOf(kMidnight + 300)), 20);
    EXPECT_EQ(chart_->NearestRow(chart_->PixelOf(kMidnight + 800)), 10);
    EXPECT_EQ(chart_->NearestRow(chart_->PixelOf(kMidnight + 92)), 9);
    EXPECT_EQ(chart_->NearestRow(plot.left()), 0);
    EXPECT_EQ(chart_->NearestRow(plot.right()), 19);
}

// Resting over the chart: the cursor line and a readout of the nearest record; elsewhere the
// chart's own tool tip.
TEST_F(ChartAnalysisTest, HoverShowsTheNearestRecord) {
    Fill(Evenly(50, 490), Ramp, "Battery Volt");
    chart_->show();
    const double x = chart_->PixelOf(12.5);
    Mouse(QEvent::MouseMove, x, Qt::NoButton);
    EXPECT_EQ(chart_->HoveredRow(), 12);
    const QString text = chart_->ReadoutText(12);
    EXPECT_EQ(text, "#13\nRX 2022-11-09 00:02:00.000 UTC\nBattery Volt: 1012 mV");
    const QImage image = Render();
    EXPECT_LT(qGray(image.pixel(static_cast<int>(std::lround(x)), chart_->PlotArea().top() + 2)),
              150);

    const QPoint at(static_cast<int>(x), chart_->PlotArea().center().y());
    QHelpEvent help(QEvent::ToolTip, at, chart_->mapToGlobal(at));
    QApplication::sendEvent(chart_.get(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), text);
    QToolTip::hideText();

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart_.get(), &leave);
    EXPECT_EQ(chart_->HoveredRow(), -1);

    // Records without a reception time fall back to the on-board time.
    chart_->SetData(1, 1, {5}, {""}, {"Battery Volt"}, {{kNaN}, {kMidnight}});
    EXPECT_EQ(chart_->ReadoutText(0).section('\n', 1, 1), "OBC 2022-11-09 00:00:00 UTC");
    chart_->SetData(1, 1, {5}, {""}, {"Battery Volt"});
    EXPECT_EQ(chart_->ReadoutText(0).section('\n', 1, 1), "no reception time");
}

// The GPS fix time on a date axis, the transponder state as words.
TEST_F(ChartAnalysisTest, DatesAndStatesOnTheValueAxis) {
    Fill(
        Evenly(20, 190), [](int r) { return kMidnight + r * 3 * kDay; }, "GPS fix Time");
    chart_->SetSeriesUnits({""});
    chart_->SetValueKind(ChannelChart::ValueKind::Date);
    const auto dates = chart_->ValueAxisTicks();
    ASSERT_GE(dates.size(), 2u);
    for (const auto& [value, text] : dates) {
        EXPECT_EQ(text, UtcText(value).left(text.size()));
        EXPECT_GE(text.size(), 7);
    }
    EXPECT_EQ(chart_->ReadoutText(1).section('\n', 2), "GPS fix Time: 2022-11-12 00:00:00");

    Fill(
        Evenly(3, 20), [](int r) { return r; }, "Transponder Status");
    chart_->SetSeriesUnits({""});
    chart_->SetValueKind(ChannelChart::ValueKind::State);
    const std::vector<std::pair<double, QString>> states = {{0, "OFF"}, {1, "ON"}, {2, "UNDEF"}};
    EXPECT_EQ(chart_->ValueAxisTicks(), states);
    EXPECT_EQ(chart_->ReadoutText(1).section('\n', 2), "Transponder Status: ON");
}

// A chart of 200 records to save or copy, and the status messages it sends.
class ChartSavingTest : public ChartAnalysisTest {
protected:
    void SetUp() override {
        ChartAnalysisTest::SetUp();
        Fill(
            Evenly(200, 1990), [](int r) { return 20 + 5 * std::sin(r * 0.1); }, "Battery Volt");
        QObject::connect(chart_.get(), &ChannelChart::StatusMessage,
                         [this](const QString& text) { messages << text; });
    }

    QTemporaryDir temp;
    QStringList messages;
};

// PNG at the chart's size, or twice that for an "@2x" name; a name without a suffix gets ".png".
TEST_F(ChartSavingTest, SavesPngAtTheChartsSizeOrTwice) {
    const QString png = temp.filePath("chart.png");
    ASSERT_TRUE(chart_->SaveImage(png));
    QImage image(png);
    EXPECT_EQ(image.width(), chart_->width());
    EXPECT_GT(image.height(), chart_->height());  // with the title line above the chart
    EXPECT_EQ(image.pixelColor(chart_->PlotArea().center()).isValid(), true);
    EXPECT_EQ(messages.back(), png + " saved");

    ASSERT_TRUE(chart_->SaveImage(temp.filePath("chart@2x.png")));
    EXPECT_EQ(QImage(temp.filePath("chart@2x.png")).size(), image.size() * 2);

    ASSERT_TRUE(chart_->SaveImage(temp.filePath("plain")));
    EXPECT_FALSE(QImage(temp.filePath("plain.png")).isNull());
}

TEST_F(ChartSavingTest, SavesSvgWithItsShapesAndLegend) {
    const QString svgPath = temp.filePath("chart.svg");
    ASSERT_TRUE(chart_->SaveImage(svgPath));
    QFile svg(svgPath);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    int shapes = 0;
    bool legend = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rect") || xml.name() == QLatin1String("path") ||
                xml.name() == QLatin1String("polyline")) {
                ++shapes;
            }
            if (xml.name() == QLatin1String("text") &&
                xml.readElementText(QXmlStreamReader::IncludeChildElements)
                    .contains("Battery Volt")) {
                legend = true;
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(legend);
    EXPECT_GT(shapes, 100);  // one bar per record
    EXPECT_EQ(messages.back(), svgPath + " saved");
}

// Saved pictures read alone: their title names the series with its unit and, with the time
// axis, the time zone; the SVG names generic fonts after the window's.
TEST_F(ChartSavingTest, SavedPicturesNameUnitTimeZoneAndFallbackFonts) {
    chart_->SetSeriesUnits({QStringLiteral("V")});
    EXPECT_EQ(chart_->SavedTitle(), "Battery Volt (V)");
    chart_->SetTimeAxis(true);
    EXPECT_EQ(chart_->SavedTitle(), "Battery Volt (V), time in UTC");
    const QString svgPath = temp.filePath("titled.svg");
    ASSERT_TRUE(chart_->SaveImage(svgPath));
    QFile svg(svgPath);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    EXPECT_TRUE(text.contains("Battery Volt (V), time in UTC"));
    EXPECT_TRUE(text.contains("sans-serif\""));
    EXPECT_FALSE(text.contains(QRegularExpression("font-family=\"[^\",]*\"")));
    chart_->SetTimeAxis(false);
}

TEST_F(ChartSavingTest, RefusesOtherFormatsAndReportsWhatCouldNotBeWritten) {
    EXPECT_FALSE(chart_->SaveImage(temp.filePath("chart.bmp")));
    EXPECT_FALSE(QFile::exists(temp.filePath("chart.bmp")));
    EXPECT_EQ(messages.back(), temp.filePath("chart.bmp") + ": the chart is saved as .png or .svg");
    EXPECT_FALSE(chart_->SaveImage(temp.filePath("missing/chart.png")));
    EXPECT_EQ(messages.back(),
              "cannot write " + temp.filePath("missing/chart.png") + ": No such file or directory");
}

// A full disk or a read-only folder: the save fails with the system's reason, and a picture
// saved there before stays whole, with nothing left beside it.
TEST_F(ChartSavingTest, AFailedSaveKeepsTheEarlierPictureWhole) {
    struct Case {
        const char* name;
        bool fullDisk;  // else read-only
        const char* reason;
    };
    for (const Case& c : {Case{"chart.svg", true, "No space left on device"},
                          Case{"chart.png", true, "No space left on device"},
                          Case{"chart.svg", false, "Read-only file system"}}) {
        SCOPED_TRACE(std::string(c.name) + (c.fullDisk ? " on a full disk" : " read-only"));
        const std::string folder = temp.filePath("disk").toStdString();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        std::string whyNot;
        // Room for the earlier picture and a page more: less than either picture needs.
        auto mounted = test::ScopedMount::MakeSmallTmpfs(folder, 8 * 1024, whyNot);
        if (!mounted) GTEST_SKIP() << whyNot;
        const QString path = QString::fromStdString(folder) + "/" + c.name;
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier picture");
        }
        std::unique_ptr<test::ScopedMount> readOnly;
        if (!c.fullDisk) {
            readOnly = test::ScopedMount::MakeReadOnly(folder, whyNot);
            if (!readOnly) GTEST_SKIP() << whyNot;
        }
        EXPECT_FALSE(chart_->SaveImage(path));
        EXPECT_EQ(messages.back(), "cannot write " + path + ": " + c.reason);
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "an earlier picture");
        EXPECT_EQ(QDir(QString::fromStdString(folder))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{c.name});
    }
}

TEST_F(ChartSavingTest, CopiesAPngToTheClipboard) {
    chart_->CopyImage();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    ASSERT_TRUE(copied->hasFormat("image/png"));
    EXPECT_EQ(QImage::fromData(copied->data("image/png"), "PNG").width(), chart_->width());
    EXPECT_EQ(messages.back(), "chart copied to the clipboard");
}

// The right-click menu, in order; its time-axis item switches the axis for the session.
TEST_F(ChartAnalysisTest, ContextMenuOffersItsItemsInOrder) {
    Fill(Evenly(100, 990), Ramp);
    chart_->show();
    const auto openMenu = [&](const std::function<void(QMenu*)>& inspect) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            seen = true;
            inspect(menu);
            menu->close();
        });
        const QPoint at = chart_->PlotArea().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, chart_->mapToGlobal(at));
        QApplication::sendEvent(chart_.get(), &event);
        EXPECT_TRUE(seen);
    };

    openMenu([&](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions()) texts << action->text();
        EXPECT_EQ(texts, QStringList({"Time axis (UTC)", "Reset zoom", "Copy chart",
                                      QString::fromUtf8("Save chart as\u2026")}));
        EXPECT_TRUE(menu->actions()[0]->isCheckable());
        EXPECT_FALSE(menu->actions()[0]->isChecked());
        menu->actions()[0]->trigger();
    });
    EXPECT_TRUE(chart_->TimeAxis());

    chart_->ZoomAt(4, chart_->PlotArea().center().x());
    openMenu([&](QMenu* menu) { menu->actions()[1]->trigger(); });
    EXPECT_FALSE(chart_->IsZoomed());

    QString saved;
    QTemporaryDir temp;
    chart_->SaveNameChooser = [&] { return saved = temp.filePath("menu.svg"); };
    openMenu([&](QMenu* menu) {
        EXPECT_TRUE(menu->actions()[0]->isChecked());
        menu->actions()[3]->trigger();
    });
    EXPECT_TRUE(QFile::exists(saved));
}

}  // namespace
}  // namespace kx
