// The chart inside the main window: a click picks the record under the scroll bar, the "B"
// box stays clear of the labels, the chart takes the room of a larger window, and the GPS fix
// time and the transponder state are charted in their own terms.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

#include "decode/channel_table.h"
#include "decode/number_text.h"
#include "ui/channel_chart.h"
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
        form->resize(form->minimumSize());
        QApplication::processEvents();
    }
    Chart()->SetTimeAxis(false);
}

// A larger window gives its room to the chart frame; the channel grid keeps its places and
// the bottom strip stays at the bottom, the scroll bar at the right.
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
    EXPECT_EQ(ChartFrame()->geometry(), frame.adjusted(0, 0, 300, 200));
    EXPECT_EQ(Chart()->geometry(), chart.adjusted(0, 0, 300, 200));
    EXPECT_EQ(BarsBox()->geometry(), check.translated(300, 200));
    EXPECT_EQ(Find<QTabWidget>("SSTab1")->geometry(), tabs);
    EXPECT_EQ(ChannelButton(28)->geometry(), option);
    EXPECT_EQ(RecordScrollBar()->geometry(), scroll.translated(300, 200));
    EXPECT_EQ(StatusLine()->geometry(), status.adjusted(0, 200, 300, 200));

    form->showMaximized();
    QApplication::processEvents();
    EXPECT_GE(Chart()->width(), chart.width());

    form->showNormal();
    form->resize(form->minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(ChartFrame()->geometry(), frame);
    EXPECT_EQ(RecordScrollBar()->geometry(), scroll);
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

}  // namespace
}  // namespace kx::test
