// The "Passes" tab on the real window: one row per pass as `kestralix-decode --passes` splits
// them, the records without a reception time counted apart, a click or Enter zooming the
// chart's time axis and the map to the pass, live frames extending or beginning the last pass,
// and a new load emptying the list.

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cstdint>

#include "decode/clock.h"
#include "kiss_log_builder.h"
#include "sources/kiss_log_reader.h"
#include "test_support.h"
#include "ui/live_panel.h"
#include "ui/map_view.h"
#include "ui/pass_list.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

constexpr std::int64_t kT0 = 1667980396560;  // 2022-11-09 07:53:16.560 UTC
constexpr std::int64_t kSecond = 1000;

// 101 frame bytes, after the command byte, with a GPS fix at `latitude`, `longitude` (whole
// millionths of a degree, as the frame carries them).
std::string FrameWithFix(double latitude, double longitude) {
    std::string frame = ZeroFrame(101);
    const auto put = [&frame](int firstByte, std::int64_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            frame[static_cast<std::size_t>(firstByte - 1 + i)] =
                static_cast<char>((bits >> (24 - 8 * i)) & 0xFF);
        }
    };
    put(84, static_cast<std::int64_t>(latitude * 1e6));
    put(88, static_cast<std::int64_t>(longitude * 1e6));
    put(92, 500000000);
    return frame;
}

// A log with one frame before any timestamp (no reception time), then two passes an hour
// apart: five records over 50 s near 45 N 20 E, and two 5.5 s apart near 11 N 101 E.
std::string TwoPassLog() {
    std::string log = KissDataFrame(FrameWithFix(0, 0));
    const struct {
        std::int64_t offset;
        double latitude, longitude;
    } frames[] = {
        {0, 44, 18},
        {10 * kSecond, 44.5, 19},
        {20 * kSecond, 45, 20},
        {30 * kSecond, 45.5, 21},
        {50 * kSecond, 46, 22},
        {3600 * kSecond, 10.5, 100.25},
        {3605 * kSecond + 500, 12, 102},
    };
    for (const auto& f : frames) {
        log += TimestampFrame(ReceptionTimestampText(UtcMillis{kT0 + f.offset}));
        log += KissDataFrame(FrameWithFix(f.latitude, f.longitude));
    }
    return log;
}

class PassWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->livePanel().logSettings().folder = temp.path().toStdString();
        form->show();
        Tabs()->setCurrentWidget(List());  // the list is filled while it is on screen
    }

    void OpenLog(const std::string& content) {
        const QString path = temp.filePath(QStringLiteral("passes.kss"));
        WriteBytes(path.toStdString(), content);
        form->SetFileChooser(FixedFileChooser({path}));
        Command(control_names::kOpenKissFile)->trigger();
        WaitForLoad();
    }

    PassList* List() const { return Find<PassList>(QStringLiteral("PassList")); }
    QTableWidget* Table() const { return Find<QTableWidget>(QStringLiteral("PassTable")); }
    QTabWidget* Tabs() const { return Find<QTabWidget>(control_names::kTabPanel); }
    MapView* Map() const { return Find<MapView>(QStringLiteral("MapView")); }

    // The row's texts, joined by "|".
    std::string Row(int row) const {
        QStringList texts;
        for (int column = 0; column < Table()->columnCount(); ++column) {
            texts << Table()->item(row, column)->text();
        }
        return texts.join('|').toStdString();
    }

    void ClickRow(int row) {
        Tabs()->setCurrentWidget(List());
        const QRect cell = Table()->visualItemRect(Table()->item(row, 1));
        QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The chart shows the span from `first` to `last` (seconds after kT0) with little room
    // around it.
    void ExpectChartShows(double first, double last) const {
        const double t0 = static_cast<double>(kT0) / 1000;
        EXPECT_TRUE(Chart()->TimeAxis());
        EXPECT_TRUE(Chart()->IsZoomed());
        EXPECT_LE(Chart()->ViewStart(), t0 + first);
        EXPECT_GE(Chart()->ViewStart(), t0 + first - 30);
        EXPECT_GE(Chart()->ViewEnd(), t0 + last);
        EXPECT_LE(Chart()->ViewEnd(), t0 + last + 30);
    }

    // A live frame with a fix, received at `millis`.
    void ReceiveLiveFrameAt(std::int64_t millis) {
        form->livePanel().logSettings().clock = [millis] { return UtcMillis{millis}; };
        form->livePanel().HandleFrame(std::string(1, '\0') + FrameWithFix(12.5, 103.25));
    }
};

TEST_F(PassWindowTest, ListsEachPassWithTheReportsTextsAndCountsRecordsWithoutTime) {
    OpenLog(TwoPassLog());
    ASSERT_EQ(RecordCount(), 8);
    const QStringList header = {"Pass", "Start (UTC)", "Duration (s)", "Records",
                                "Largest gap (s)"};
    for (int column = 0; column < header.size(); ++column) {
        EXPECT_EQ(Table()->horizontalHeaderItem(column)->text(), header[column]);
    }
    ASSERT_EQ(Table()->rowCount(), 2);
    EXPECT_EQ(Row(0), "1|2022-11-09 07:53:16.560|50.000|5|20.000");
    EXPECT_EQ(Row(1), "2|2022-11-09 08:53:16.560|5.500|2|5.500");
    EXPECT_EQ(List()->RecordsWithoutTime(), 1);
    const QString summary = Find<QLabel>(QStringLiteral("PassSummary"))->text();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("2 passes"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("1 record without a reception time")))
        << summary.toStdString();
}

TEST_F(PassWindowTest, TheSampleLogGivesTheReportsFivePasses) {
    OpenSampleLog();
    ASSERT_EQ(Table()->rowCount(), 5);
    // As `kestralix-decode --passes - data/sample.kss` writes its first and last lines.
    EXPECT_EQ(Row(0), "1|2022-11-09 07:53:16.560|551.586|58|19.744");
    EXPECT_EQ(Row(4), "5|2022-11-10 07:33:12.055|460.449|53|18.307");
    EXPECT_EQ(List()->RecordsWithoutTime(), 0);
    EXPECT_FALSE(Find<QLabel>(QStringLiteral("PassSummary"))->text().contains("reception time"));
}

// In the window's font, whatever the font set: titles and texts fit their columns whole.
TEST_F(PassWindowTest, TitlesAndTextsFitTheirColumns) {
    OpenSampleLog();
    Tabs()->setCurrentWidget(List());
    const QFontMetrics metrics(Table()->font());
    EXPECT_EQ(Table()->font(), form->font());
    for (int column = 0; column < Table()->columnCount(); ++column) {
        QStringList texts{Table()->horizontalHeaderItem(column)->text()};
        for (int row = 0; row < Table()->rowCount(); ++row)
            texts << Table()->item(row, column)->text();
        for (const QString& text : texts) {
            EXPECT_LE(metrics.horizontalAdvance(text) + 8, Table()->columnWidth(column))
                << text.toStdString();
        }
    }
    EXPECT_GE(Table()->verticalHeader()->defaultSectionSize(), metrics.height());
}

TEST_F(PassWindowTest, AClickZoomsTheChartsTimeAxisAndTheMapToThePass) {
    OpenLog(TwoPassLog());
    EXPECT_FALSE(Chart()->TimeAxis());
    ClickRow(1);
    ExpectChartShows(3600, 3605.5);
    // The map centres on the pass's fixes and shows them whole.
    EXPECT_GT(Map()->Zoom(), 4);
    EXPECT_NEAR(Map()->Centre().x(), (100.25 + 102) / 2, 1e-9);
    EXPECT_NEAR(Map()->Centre().y(), (10.5 + 12) / 2, 1e-9);
    Tabs()->setCurrentWidget(Map());
    for (const auto& [longitude, latitude] : {std::pair{100.25, 10.5}, std::pair{102.0, 12.0}}) {
        EXPECT_TRUE(Map()->MapArea().contains(Map()->PixelOf(longitude, latitude).toPoint()));
    }

    ClickRow(0);
    ExpectChartShows(0, 50);
    EXPECT_NEAR(Map()->Centre().x(), 20, 1e-9);
    EXPECT_NEAR(Map()->Centre().y(), 45, 1e-9);
}

TEST_F(PassWindowTest, TheListIsReachedAndUsedByKeys) {
    OpenLog(TwoPassLog());
    Tabs()->setCurrentWidget(List());
    QApplication::setActiveWindow(form.get());
    Tabs()->tabBar()->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(Tabs()->tabBar(), &tab);
    ASSERT_TRUE(Table()->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();

    Table()->setCurrentCell(0, 0);
    QTest::keyClick(Table(), Qt::Key_Down);
    EXPECT_EQ(Table()->currentRow(), 1);
    QTest::keyClick(Table(), Qt::Key_Return);
    ExpectChartShows(3600, 3605.5);
    QTest::keyClick(Table(), Qt::Key_Up);
    QTest::keyClick(Table(), Qt::Key_Enter);
    ExpectChartShows(0, 50);
}

TEST_F(PassWindowTest, LiveFramesExtendOrBeginTheLastPassWithoutSplittingAgain) {
    OpenLog(TwoPassLog());
    ASSERT_EQ(Table()->rowCount(), 2);
    QTableWidgetItem* const firstCell = Table()->item(0, 0);

    // 100 s after the second pass's end: it grows.
    ReceiveLiveFrameAt(kT0 + 3705 * kSecond + 500);
    ASSERT_EQ(RecordCount(), 9);
    ASSERT_EQ(Table()->rowCount(), 2);
    EXPECT_EQ(Row(1), "2|2022-11-09 08:53:16.560|105.500|3|100.000");
    // A second more than the pass gap later: a pass of its own.
    ReceiveLiveFrameAt(kT0 + (3705 + 601) * kSecond + 500);
    ASSERT_EQ(Table()->rowCount(), 3);
    EXPECT_EQ(Row(2), "3|2022-11-09 09:05:03.060|0.000|1|0.000");
    EXPECT_EQ(Table()->item(0, 0), firstCell) << "the passes before were split again";
    EXPECT_TRUE(Find<QLabel>(QStringLiteral("PassSummary"))->text().startsWith("3 passes"));

    // Frames that come while another tab is on screen join the list when it is shown again.
    Tabs()->setCurrentIndex(0);
    ReceiveLiveFrameAt(kT0 + (3705 + 611) * kSecond + 500);
    ReceiveLiveFrameAt(kT0 + (3705 + 1300) * kSecond + 500);
    Tabs()->setCurrentWidget(List());
    ASSERT_EQ(Table()->rowCount(), 4);
    EXPECT_EQ(Row(2), "3|2022-11-09 09:05:03.060|10.000|2|10.000");
    EXPECT_EQ(Row(3), "4|2022-11-09 09:16:42.060|0.000|1|0.000");
    EXPECT_EQ(Table()->item(0, 0), firstCell) << "the passes before were split again";

    // A frame received before the last pass's end (the clock stepped back) splits anew, and
    // lands in its place among the passes.
    ReceiveLiveFrameAt(kT0 + 60 * kSecond);
    ASSERT_EQ(Table()->rowCount(), 4);
    EXPECT_EQ(Row(0), "1|2022-11-09 07:53:16.560|60.000|6|20.000");
}

TEST_F(PassWindowTest, ANewLoadEmptiesTheList) {
    OpenLog(TwoPassLog());
    ASSERT_EQ(Table()->rowCount(), 2);
    QStringList rowsDuringLoad;
    const QString empty = temp.filePath(QStringLiteral("empty.kss"));
    WriteBytes(empty.toStdString(), "");
    form->SetFileChooser([&](ReaderKind) {
        rowsDuringLoad << QString::number(Table()->rowCount());
        return std::optional<QStringList>(QStringList{empty});
    });
    Command(control_names::kOpenKissFile)->trigger();
    WaitForLoad();
    EXPECT_EQ(rowsDuringLoad, QStringList{"0"});
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_EQ(List()->RecordsWithoutTime(), 0);
    EXPECT_TRUE(Find<QLabel>(QStringLiteral("PassSummary"))->text().startsWith("0 passes"));
}

}  // namespace
}  // namespace kx::test
