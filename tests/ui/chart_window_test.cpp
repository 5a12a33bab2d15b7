// The chart inside the main window: a click picks the record under the scroll bar, the "B"
// box stays clear of the labels, the chart takes the room of a larger window, and the GPS fix
// time and the transponder state are charted in their own terms, and live frames are added.

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <random>
#include <string>

#include "decode/channel_table.h"
#include "decode/number_text.h"
#include "ui/channel_chart.h"
#include "ui/live_panel.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

class ChartWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenSampleLog();
        ASSERT_GT(RecordCount(), 100);
        form->show();
    }

    void Click(double x, double toX) {
        ChannelChart* chart = Chart();
        const double y = chart->PlotArea().center().y();
        const auto send = [&](QEvent::Type type, double at, Qt::MouseButtons buttons) {
            const QPointF point(at, y);
            QMouseEvent event(type, point, chart->mapToGlobal(point),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(chart, &event);
        };
        send(QEvent::MouseButtonPress, x, Qt::LeftButton);
        if (toX != x) send(QEvent::MouseMove, toX, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, toX, Qt::NoButton);
    }

    // The channel whose option button reads `caption`.
    int ChannelWithCaption(const QString& caption) const {
        for (int i = 0; i < kChannelCount; ++i) {
            if (ChannelButton(i)->text() == caption) return i;
        }
        ADD_FAILURE() << "no channel " << caption.toStdString();
        return 0;
    }

    // Dark pixels of the chart inside the "B" box's rectangle: label ink under the box.
    int InkUnderCheckBox() const {
        const QImage image = Chart()->grab().toImage();
        const QRect box = BarsBox()->geometry().translated(-Chart()->pos());
        int ink = 0;
        for (int y = box.top(); y <= box.bottom() && y < image.height(); ++y) {
            for (int x = box.left(); x <= box.right() && x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 160) ++ink;
            }
        }
        return ink;
    }
};

// A click moves the scroll bar, so the counter, the value boxes and the timestamps name the
// record under the mouse; a drag does not.
TEST_F(ChartWindowTest, ClickMovesTheScrollBarToTheNearestRecord) {
    ChannelChart* chart = Chart();
    const double x = chart->PixelOf(41.5);  // row 41 is record 42
    Click(x, x);
    EXPECT_EQ(RecordScrollBar()->value(), 42);
    EXPECT_EQ(RecordCounter()->text(), QStringLiteral("#42 / %1").arg(RecordCount()));
    const TelemetryRecord& record = session->Store.At(42);
    EXPECT_EQ(ValueBox(1)->text().toStdString(), DefaultNumberText(record.ChannelValues[1]));
    EXPECT_EQ(ReceptionTime()->text().toStdString(), "RX Timestamp: " + record.RxTimestamp);

    chart->SetTimeAxis(true);
    Click(chart->PlotArea().left(), chart->PlotArea().left());
    EXPECT_EQ(RecordScrollBar()->value(), 1);

    Click(x, x + 80);  // a drag
    EXPECT_EQ(RecordScrollBar()->value(), 1);
    chart->SetTimeAxis(false);
}

// The last category labels step aside for the "B" box, on both axes and at any window size.
TEST_F(ChartWindowTest, CheckBoxCoversNoLabel) {
    for (const bool timeAxis : {false, true}) {
        Chart()->SetTimeAxis(timeAxis);
        for (const int channel : {1, 14, 43}) {
            ChannelButton(channel)->click();
            EXPECT_EQ(InkUnderCheckBox(), 0) << channel << " " << timeAxis;
        }
        form->resize(1100, 950);
        QApplication::processEvents();
        EXPECT_EQ(InkUnderCheckBox(), 0) << timeAxis;
        form->resize(form->NaturalSize());
        QApplication::processEvents();
    }
    Chart()->SetTimeAxis(false);
}

// A larger window shares its room between the tab panel and the chart frame (half of the
// height each at first); the channel grid keeps its places and the bottom strip stays at the
// bottom, the scroll bar at the right.
TEST_F(ChartWindowTest, ChartTakesTheRoomOfALargerWindow) {
    const QRect frame = ChartFrame()->geometry();
    const QRect chart = Chart()->geometry();
    const QRect check = BarsBox()->geometry();
    const QRect tabs = Find<QTabWidget>("SSTab1")->geometry();
    const QRect option = ChannelButton(28)->geometry();
    const QRect scroll = RecordScrollBar()->geometry();
    const QRect status = StatusLine()->geometry();

    form->resize(form->width() + 300, form->height() + 200);
    QApplication::processEvents();
    EXPECT_EQ(ChartFrame()->geometry(), frame.adjusted(0, 100, 300, 200));
    EXPECT_EQ(Chart()->geometry(), chart.adjusted(0, 0, 300, 100));
    EXPECT_EQ(BarsBox()->geometry(), check.translated(300, 100));
    EXPECT_EQ(Find<QTabWidget>("SSTab1")->geometry(), tabs.adjusted(0, 0, 300, 100));
    EXPECT_EQ(ChannelButton(28)->geometry(), option);
    EXPECT_EQ(RecordScrollBar()->geometry(), scroll.translated(300, 200));
    EXPECT_EQ(StatusLine()->geometry(), status.adjusted(0, 200, 300, 200));

    form->showMaximized();
    QApplication::processEvents();
    EXPECT_GE(Chart()->width(), chart.width());

    form->showNormal();
    form->resize(form->NaturalSize());
    QApplication::processEvents();
    EXPECT_EQ(ChartFrame()->geometry(), frame);
    EXPECT_EQ(RecordScrollBar()->geometry(), scroll);
}

// A double click resets the zoom; its first click does not leave the view on another record.
TEST_F(ChartWindowTest, DoubleClickResetsTheZoomAndKeepsTheRecord) {
    form->MoveToRecord(RecordCount());
    ChannelChart* chart = Chart();
    chart->ZoomAt(4, chart->PlotArea().center().x());
    ASSERT_TRUE(chart->IsZoomed());
    const double x = chart->PlotArea().left() + 20;
    Click(x, x);
    ASSERT_NE(RecordScrollBar()->value(), RecordCount());  // the first click picks a record
    const QPointF point(x, chart->PlotArea().center().y());
    QMouseEvent twice(QEvent::MouseButtonDblClick, point, chart->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &twice);
    EXPECT_FALSE(chart->IsZoomed());
    EXPECT_EQ(RecordScrollBar()->value(), RecordCount());
}

// With the focus the chart zooms, pans and resets from the keyboard; the arrows then pan
// instead of moving the record.
TEST_F(ChartWindowTest, ChartTakesTheFocusAndItsKeys) {
    ChannelChart* chart = Chart();
    EXPECT_EQ(chart->focusPolicy(), Qt::StrongFocus);
    form->MoveToRecord(50);
    QApplication::setActiveWindow(form.get());
    chart->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), chart);
    const auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    };
    press(Qt::Key_Plus);
    ASSERT_TRUE(chart->IsZoomed());
    const double start = chart->ViewStart();
    press(Qt::Key_Right);
    EXPECT_GT(chart->ViewStart(), start);
    press(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(chart->ViewStart(), start);
    EXPECT_EQ(RecordScrollBar()->value(), 50);
    press(Qt::Key_Minus);
    press(Qt::Key_Plus);
    press(Qt::Key_0);
    EXPECT_FALSE(chart->IsZoomed());
}

// The GPS fix time on a date axis, the transponder state as OFF/ON/UNDEF; other channels and
// groups in numbers.
TEST_F(ChartWindowTest, ChartsDatesAndStatesInTheirOwnTerms) {
    ChannelButton(ChannelWithCaption("GPS fix Time"))->click();
    EXPECT_EQ(Chart()->Kind(), ChannelChart::ValueKind::Date);
    EXPECT_TRUE(Chart()->ValueAxisTicks().front().second.startsWith("20"));
    ChannelButton(kTransponderChannel)->click();
    EXPECT_EQ(Chart()->Kind(), ChannelChart::ValueKind::State);
    EXPECT_EQ(Chart()->ValueAxisTicks().back().second, "UNDEF");
    ChannelButton(1)->click();
    EXPECT_EQ(Chart()->Kind(), ChannelChart::ValueKind::Number);
    EXPECT_TRUE(Chart()->ReadoutText(0).endsWith(" mV"));
}

// Live frames add their records to the chart: it then shows what handing it every record shows
// (the channel clicked again), on record slots and on the zoomed time axis.
TEST_F(ChartWindowTest, LiveFramesShowWhatAllRecordsShow) {
    form->livePanel().logSettings().folder = temp.path().toStdString();
    std::mt19937 random(11);
    const auto receive = [&] {
        std::string frame(102, '\0');  // command byte, then 101 frame bytes without escapes
        for (std::size_t i = 1; i < frame.size(); ++i)
            frame[i] = static_cast<char>(random() & 0x7F);
        form->livePanel().HandleFrame(frame);
    };
    ChannelChart* chart = Chart();
    for (const bool timeAxis : {false, true}) {
        chart->SetTimeAxis(timeAxis);
        chart->ZoomAt(3, chart->PlotArea().left() + 20);  // the oldest records
        for (int i = 0; i < 4; ++i) receive();
        ASSERT_EQ(chart->RowCount(), RecordCount());
        EXPECT_TRUE(chart->IsZoomed());
        const QImage added = chart->grab().toImage();
        const double start = chart->ViewStart();
        const double end = chart->ViewEnd();
        const std::vector<int> gaps = chart->RowsAfterGaps();
        const QString newest = chart->ReadoutText(RecordCount() - 1);

        ChannelButton(1)->click();  // every record handed over again
        EXPECT_EQ(chart->ViewStart(), start);
        EXPECT_EQ(chart->ViewEnd(), end);
        EXPECT_EQ(chart->RowsAfterGaps(), gaps);
        EXPECT_EQ(chart->ReadoutText(RecordCount() - 1), newest);
        EXPECT_TRUE(chart->grab().toImage() == added) << timeAxis;
        chart->ResetZoom();
    }
}

}  // namespace
}  // namespace kx::test
