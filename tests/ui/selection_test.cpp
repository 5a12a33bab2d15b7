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

#include "decode/number_text.h"
#include "ui/channel_chart.h"
#include "ui/form1_channel_selection.h"
#include "ui/form1_chart_drawing.h"
#include "ui/key_state.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

const QColor kYellow(255, 255, 192);
const QColor kWhite(255, 255, 255);

class SelectionTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->Chooser = FixedFileChooser({CopyOfSample("sample.kss")});
        form->MnuOpenKISSFile->trigger();
        ASSERT_GT(RecordCount(), 100);
    }

    QStringList Legend() const {
        QStringList texts;
        for (int s = 0; s < form->MSChart1->SeriesCount(); ++s) {
            texts << form->MSChart1->LegendText(s);
        }
        return texts;
    }

    QColor BackColour(int channel) const {
        return form->Text1[channel]->palette().color(QPalette::Base);
    }
};

TEST_F(SelectionTest, LoadEndsWithChannelOneSelectedAndNoOptionMarked) {
    EXPECT_EQ(form->Frame1->title(), "Solar X Volt (mV)");
    EXPECT_EQ(BackColour(1), kYellow);
    for (int k = 0; k < kChannelCount; ++k) {
        if (k != 1) {
            EXPECT_EQ(BackColour(k), kWhite) << k;
        }
        EXPECT_FALSE(form->Option1[k]->isChecked()) << k;
    }
    EXPECT_EQ(form->Text2->text(), QStringLiteral("#1 / %1").arg(RecordCount()));
    EXPECT_EQ(form->HScroll1->maximum(), RecordCount());
    EXPECT_EQ(form->MSChart1->RowCount(), RecordCount());
    EXPECT_EQ(Legend(), QStringList{"Solar X Volt"});
    EXPECT_EQ(form->MSChart1->Value(0, 0), session->Store.At(1).ChannelValues[1]);
    EXPECT_EQ(form->MSChart1->RowLabel(0),
              QString::fromStdString(session->Store.At(1).RxTimestamp.substr(11, 8)));
    EXPECT_EQ(form->MSChart1->ChartStyle(), ChannelChart::Style::Bars);
    EXPECT_TRUE(form->ProgressBar1->isHidden());
}

TEST_F(SelectionTest, ClickSelectsChannelAndShowsTheRecordUnderTheScrollBar) {
    form->HScroll1->setValue(5);
    form->Option1[28]->click();
    EXPECT_EQ(form->Frame1->title(), QString::fromUtf8("Gyroscope X (\u00b0/s)"));
    EXPECT_TRUE(form->Option1[28]->isChecked());
    EXPECT_EQ(BackColour(28), kYellow);
    EXPECT_EQ(BackColour(1), kWhite);
    // The counter and the boxes name the same record: the one under the scroll bar.
    EXPECT_EQ(form->Text2->text(), QStringLiteral("#5 / %1").arg(RecordCount()));
    EXPECT_EQ(form->Text1[1]->text(),
              QString::fromStdString(DefaultNumberText(session->Store.At(5).ChannelValues[1])));
    EXPECT_EQ(Legend(), QStringList{"Gyroscope X"});

    form->Option1[42]->click();
    EXPECT_EQ(form->Frame1->title(), "GPS Status");
    EXPECT_FALSE(form->Option1[28]->isChecked());

    // Clicking the marked button again selects it again.
    form->Option1[42]->click();
    EXPECT_TRUE(form->Option1[42]->isChecked());
}

TEST_F(SelectionTest, ChannelZeroLeavesScrollMaximum) {
    session->Store.RecordCount = 10;
    form->Option1[0]->click();
    EXPECT_EQ(form->Frame1->title(), "Proc Time (ms)");
    EXPECT_NE(form->ScrollMaximum(), 10);
    form->Option1[2]->click();
    EXPECT_EQ(form->ScrollMaximum(), 10);
}

TEST_F(SelectionTest, ShiftNewlyPressedDrawsTheGroupOnce) {
    SendShift(QEvent::KeyPress);
    form->Option1[29]->click();
    EXPECT_EQ(Legend(), (QStringList{"Gyroscope X", "Gyroscope Y", "Gyroscope Z"}));
    EXPECT_EQ(form->MSChart1->SeriesColour(1), QColor(70, 130, 180));
    EXPECT_EQ(form->MSChart1->SeriesColour(2), QColor(34, 139, 34));
    EXPECT_EQ(form->MSChart1->SeriesColour(3), QColor(176, 48, 96));
    EXPECT_EQ(form->MSChart1->Value(0, 2), session->Store.At(1).ChannelValues[30]);
    EXPECT_EQ(form->Frame1->title(), QString::fromUtf8("Gyroscope Y (\u00b0/s)"));

    // Still held, but already reported: the single channel.
    form->Option1[29]->click();
    EXPECT_EQ(Legend(), QStringList{"Gyroscope Y"});
    SendShift(QEvent::KeyRelease);

    SendShift(QEvent::KeyPress);
    form->Option1[36]->click();
    EXPECT_EQ(Legend(), (QStringList{"Solar +X Temp", "Solar -X Temp"}));
    SendShift(QEvent::KeyRelease);

    // A channel without a group is charted alone, so the chart matches the caption.
    SendShift(QEvent::KeyPress);
    form->Option1[5]->click();
    EXPECT_EQ(Legend(), QStringList{"EPS Boot Cause"});
    EXPECT_EQ(form->Frame1->title(), "EPS Boot Cause");
    EXPECT_EQ(BackColour(5), kYellow);
    SendShift(QEvent::KeyRelease);

    // Pressed and released before the click: not down now, so no group.
    SendShift(QEvent::KeyPress);
    SendShift(QEvent::KeyRelease);
    form->Option1[9]->click();
    EXPECT_EQ(Legend(), QStringList{"Battery 1 Temp"});
}

TEST_F(SelectionTest, RightButtonHeldDrawsTheGroup) {
    SendRightButton(form->Option1[32], QEvent::MouseButtonPress);
    form->Option1[32]->click();
    EXPECT_EQ(Legend(), (QStringList{"Magn X", "Magn Y", "Magn Z"}));
    SendRightButton(form->Option1[32], QEvent::MouseButtonRelease);
    form->Option1[32]->click();
    EXPECT_EQ(Legend(), QStringList{"Magn Y"});
}

TEST_F(SelectionTest, KeyStateReportsDownAndPressedBits) {
    KeyStateFilter& keys = form->keyState();
    keys.Query(KeyStateFilter::Key::Shift);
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
    form->Check1->click();  // now clear: a line
    EXPECT_EQ(form->MSChart1->ChartStyle(), ChannelChart::Style::Line);
    EXPECT_EQ(form->MSChart1->PenWidth(), 30.0f);
    EXPECT_EQ(Legend(), QStringList{"Solar X Volt"});

    SendShift(QEvent::KeyPress);
    form->Option1[10]->click();
    SendShift(QEvent::KeyRelease);
    EXPECT_EQ(form->MSChart1->SeriesCount(), 3);
    EXPECT_EQ(form->MSChart1->ChartStyle(), ChannelChart::Style::Line);  // groups keep the style

    form->Check1->click();  // checked again: bars, only the selected channel
    EXPECT_EQ(form->MSChart1->ChartStyle(), ChannelChart::Style::Bars);
    EXPECT_EQ(form->MSChart1->PenWidth(), 1.0f);
    EXPECT_EQ(Legend(), QStringList{"Battery 2 Temp"});
    EXPECT_EQ(form->MSChart1->SeriesColour(1), QColor(70, 130, 180));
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
        session->Store.RecordCount = rows;
        form->DrawChannelChart(3);
        EXPECT_EQ(form->MSChart1->RowCount(), rows);
        EXPECT_EQ(form->MSChart1->LabelSpacing(), spacing) << rows;
        form->DrawGroupChart(ChartGroup(34));
        EXPECT_EQ(form->MSChart1->LabelSpacing(), spacing) << rows;
    }
}

TEST(ChartGroups, TableOfGroups) {
    EXPECT_EQ(ChartGroup(16), (std::vector<int>{8, 16, 27}));
    EXPECT_EQ(ChartGroup(11), (std::vector<int>{9, 10, 11}));
    EXPECT_EQ(ChartGroup(30), (std::vector<int>{28, 29, 30}));
    EXPECT_EQ(ChartGroup(31), (std::vector<int>{31, 32, 33}));
    EXPECT_EQ(ChartGroup(36), (std::vector<int>{34, 36}));
    EXPECT_EQ(ChartGroup(35), (std::vector<int>{35, 37}));
    for (int channel : {0, 1, 5, 42, 51}) EXPECT_TRUE(ChartGroup(channel).empty()) << channel;
}

}  // namespace
}  // namespace kx::test
