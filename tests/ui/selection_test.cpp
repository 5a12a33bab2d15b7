// Channel selection: caption, highlight, counter, the Shift / right-button group rule, the
// "B" box and the chart's label spacing.

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <set>

#include "decode/number_text.h"
#include "test_support.h"
#include "ui/channel_chart.h"
#include "ui/form1_chart_drawing.h"
#include "ui/key_state.h"
#include "ui/window_look.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

// The charted channel's highlight: light blue, not a warning's yellow.
const QColor kHighlight = kSelectedValueColour;
const QColor kWhite(255, 255, 255);

class SelectionTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenSampleLog();
        ASSERT_GT(RecordCount(), 100);
    }

    QColor BackColour(int channel) const {
        return ValueBox(channel)->palette().color(QPalette::Base);
    }
};

TEST_F(SelectionTest, LoadEndsWithChannelOneSelectedAndMarked) {
    EXPECT_EQ(ChartFrame()->title(), "Solar X Volt (mV)");
    EXPECT_EQ(BackColour(1), kHighlight);
    // The button of the charted channel shows the highlight too, the others do not.
    for (const int channel : {1, 2}) {
        const QImage button = ChannelButton(channel)->grab().toImage();
        EXPECT_EQ(button.pixelColor(button.width() - 2, button.height() / 2) == kHighlight,
                  channel == 1)
            << channel;
    }
    for (int k = 0; k < kChannelCount; ++k) {
        if (k != 1) {
            EXPECT_EQ(BackColour(k), kWhite) << k;
        }
        EXPECT_EQ(ChannelButton(k)->isChecked(), k == 1) << k;  // the charted channel's
    }
    EXPECT_EQ(RecordCounter()->text(), QStringLiteral("#1 / %1").arg(RecordCount()));
    EXPECT_EQ(RecordScrollBar()->maximum(), RecordCount());
    EXPECT_EQ(Chart()->RowCount(), RecordCount());
    EXPECT_EQ(Legend(), QStringList{"Solar X Volt"});
    EXPECT_EQ(Chart()->Value(0, 0), session->Store.At(1).ChannelValues[1]);
    EXPECT_EQ(Chart()->RowLabel(0),
              QString::fromStdString(session->Store.At(1).RxTimestamp.substr(11, 8)));
    EXPECT_EQ(Chart()->ChartStyle(), ChannelChart::Style::Bars);
    EXPECT_TRUE(Find<QProgressBar>("ProgressBar1")->isHidden());
}

TEST_F(SelectionTest, ClickSelectsChannelAndShowsTheRecordUnderTheScrollBar) {
    RecordScrollBar()->setValue(5);
    ChannelButton(28)->click();
    EXPECT_EQ(ChartFrame()->title(), QString::fromUtf8("Gyroscope X (\u00b0/s)"));
    EXPECT_TRUE(ChannelButton(28)->isChecked());
    EXPECT_EQ(BackColour(28), kHighlight);
    EXPECT_EQ(BackColour(1), kWhite);
    // The counter and the boxes name the same record: the one under the scroll bar.
    EXPECT_EQ(RecordCounter()->text(), QStringLiteral("#5 / %1").arg(RecordCount()));
    EXPECT_EQ(ValueBox(1)->text(),
              QString::fromStdString(DefaultNumberText(session->Store.At(5).ChannelValues[1])));
    EXPECT_EQ(Legend(), QStringList{"Gyroscope X"});

    ChannelButton(42)->click();
    EXPECT_EQ(ChartFrame()->title(), "GPS Status");
    EXPECT_FALSE(ChannelButton(28)->isChecked());

    // Clicking the marked button again selects it again.
    ChannelButton(42)->click();
    EXPECT_TRUE(ChannelButton(42)->isChecked());
}

// Selecting channel 0 leaves the scroll bar's range as it was; the other channels take it from
// the records held.
TEST_F(SelectionTest, ChannelZeroLeavesTheRecordRange) {
    const QString loaded = QStringLiteral("#1 / %1").arg(RecordCount());
    test::HoldRecords(session->Store, 10);
    ChannelButton(0)->click();
    EXPECT_EQ(ChartFrame()->title(), "Proc Time (ms)");
    EXPECT_EQ(RecordCounter()->text(), loaded);
    ChannelButton(2)->click();
    EXPECT_EQ(RecordCounter()->text(), "#1 / 10");
    EXPECT_EQ(RecordScrollBar()->maximum(), 10);
}

TEST_F(SelectionTest, ShiftNewlyPressedDrawsTheGroupOnce) {
    SendShift(QEvent::KeyPress);
    ChannelButton(29)->click();
    EXPECT_EQ(Legend(), (QStringList{"Gyroscope X", "Gyroscope Y", "Gyroscope Z"}));
    EXPECT_EQ(Chart()->SeriesColour(1), QColor(70, 130, 180));
    EXPECT_EQ(Chart()->SeriesColour(2), QColor(34, 139, 34));
    EXPECT_EQ(Chart()->SeriesColour(3), QColor(176, 48, 96));
    EXPECT_EQ(Chart()->Value(0, 2), session->Store.At(1).ChannelValues[30]);
    EXPECT_EQ(ChartFrame()->title(), QString::fromUtf8("Gyroscope Y (\u00b0/s)"));

    // Still held, but already reported: the single channel.
    ChannelButton(29)->click();
    EXPECT_EQ(Legend(), QStringList{"Gyroscope Y"});
    SendShift(QEvent::KeyRelease);

    SendShift(QEvent::KeyPress);
    ChannelButton(36)->click();
    EXPECT_EQ(Legend(), (QStringList{"Solar +X Temp", "Solar -X Temp"}));
    SendShift(QEvent::KeyRelease);

    // A channel without a group is charted alone, so the chart matches the caption.
    SendShift(QEvent::KeyPress);
    ChannelButton(5)->click();
    EXPECT_EQ(Legend(), QStringList{"EPS Boot Cause"});
    EXPECT_EQ(ChartFrame()->title(), "EPS Boot Cause");
    EXPECT_EQ(BackColour(5), kHighlight);
    SendShift(QEvent::KeyRelease);

    // Pressed and released before the click: not down now, so no group.
    SendShift(QEvent::KeyPress);
    SendShift(QEvent::KeyRelease);
    ChannelButton(9)->click();
    EXPECT_EQ(Legend(), QStringList{"Battery 1 Temp"});
}

TEST_F(SelectionTest, RightButtonHeldDrawsTheGroup) {
    SendRightButton(ChannelButton(32), QEvent::MouseButtonPress);
    ChannelButton(32)->click();
    EXPECT_EQ(Legend(), (QStringList{"Magn X", "Magn Y", "Magn Z"}));
    SendRightButton(ChannelButton(32), QEvent::MouseButtonRelease);
    ChannelButton(32)->click();
    EXPECT_EQ(Legend(), QStringList{"Magn Y"});
}

TEST_F(WindowTest, KeyStateReportsDownAndPressedBits) {
    KeyStateFilter keys;  // sees the application's events, as the window's own one does
    EXPECT_EQ(keys.Query(KeyStateFilter::Key::Shift), 0);
    SendShift(QEvent::KeyPress);
    EXPECT_EQ(keys.Query(KeyStateFilter::Key::Shift), -32767);
    EXPECT_EQ(keys.Query(KeyStateFilter::Key::Shift), -32768);
    SendShift(QEvent::KeyRelease);
    EXPECT_EQ(keys.Query(KeyStateFilter::Key::Shift), 0);
    SendShift(QEvent::KeyPress);
    SendShift(QEvent::KeyRelease);
    EXPECT_EQ(keys.Query(KeyStateFilter::Key::Shift), 1);
}

TEST_F(SelectionTest, BSwitchesBarsAndLineForTheSelectedChannel) {
    BarsBox()->click();  // now clear: a line
    EXPECT_EQ(Chart()->ChartStyle(), ChannelChart::Style::Line);
    EXPECT_EQ(Chart()->PenWidth(), 30.0f);
    EXPECT_EQ(Legend(), QStringList{"Solar X Volt"});

    SendShift(QEvent::KeyPress);
    ChannelButton(10)->click();
    SendShift(QEvent::KeyRelease);
    EXPECT_EQ(Chart()->SeriesCount(), 3);
    EXPECT_EQ(Chart()->ChartStyle(), ChannelChart::Style::Line);  // groups keep the style

    BarsBox()->click();  // checked again: bars, only the selected channel
    EXPECT_EQ(Chart()->ChartStyle(), ChannelChart::Style::Bars);
    EXPECT_EQ(Chart()->PenWidth(), 1.0f);
    EXPECT_EQ(Legend(), QStringList{"Battery 2 Temp"});
    EXPECT_EQ(Chart()->SeriesColour(1), QColor(70, 130, 180));
}

TEST(ChartSpacing, RowsPerLabelAboveOneHundredRows) {
    struct Case {
        int rows, spacing;
    };
    for (const Case c : {Case{1, 0}, Case{100, 0}, Case{101, 2}, Case{125, 2}, Case{149, 3},
                         Case{175, 4}, Case{225, 4}, Case{275, 6}, Case{10000, 200}}) {
        EXPECT_EQ(CategorySpacing(c.rows), c.spacing) << c.rows;
    }
}

TEST_F(WindowTest, ChartSpacingFollowsTheRecordCount) {
    for (const auto& [rows, spacing] : {std::pair{100, 0}, {101, 2}, {10000, 200}}) {
        test::HoldRecords(session->Store, rows);
        ChannelButton(3)->click();
        EXPECT_EQ(Chart()->RowCount(), rows);
        EXPECT_EQ(Chart()->LabelSpacing(), spacing) << rows;
        SendShift(QEvent::KeyPress);
        ChannelButton(34)->click();
        SendShift(QEvent::KeyRelease);
        EXPECT_EQ(Chart()->SeriesCount(), 2);
        EXPECT_EQ(Chart()->LabelSpacing(), spacing) << rows;
    }
}

// Shift-clicking any channel of a group charts the whole group in its order; every other
// channel is charted alone.
TEST_F(SelectionTest, ShiftClickOnAnyMemberChartsItsGroup) {
    const std::vector<std::vector<int>> groups = {{8, 16, 27},  {9, 10, 11}, {28, 29, 30},
                                                  {31, 32, 33}, {34, 36},    {35, 37}};
    std::set<int> grouped;
    for (const std::vector<int>& group : groups) {
        QStringList captions;
        for (int channel : group) captions << ChannelButton(channel)->text();
        for (int channel : group) {
            SCOPED_TRACE(channel);
            SendShift(QEvent::KeyPress);
            ChannelButton(channel)->click();
            SendShift(QEvent::KeyRelease);
            EXPECT_EQ(Legend(), captions);
            grouped.insert(channel);
        }
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (grouped.count(channel) != 0) continue;
        SCOPED_TRACE(channel);
        SendShift(QEvent::KeyPress);
        ChannelButton(channel)->click();
        SendShift(QEvent::KeyRelease);
        EXPECT_EQ(Legend(), QStringList{ChannelButton(channel)->text()});
    }
}

}  // namespace
}  // namespace kx::test
