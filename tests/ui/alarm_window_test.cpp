// Alarms in the window: limits.ini of the settings folder, read again by "Reload Limits"; the
// value boxes coloured by level, the chart's limit lines, and the "Alarms" tab with its count
// and its clicks, on the real widgets (offscreen).

#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <set>

#include "limits/alarm_evaluator.h"
#include "test_support.h"
#include "ui/alarm_panel.h"
#include "ui/window_look.h"
#include "window_fixture.h"

namespace kx {
namespace {

constexpr int kBatteryVolt = 14;

class AlarmWindowTest : public test::WindowTest {
protected:
    QTabWidget* Tabs() const { return Find<QTabWidget>("SSTab1"); }
    QTableWidget* AlarmList() const { return Find<QTableWidget>("AlarmList"); }
    std::string LimitsFile() const { return temp.filePath("limits.ini").toStdString(); }

    // The changes kestralix-decode reports for the loaded records with the same limits.
    std::vector<AlarmEvent> ExpectedEvents() const {
        Limits limits;
        EXPECT_TRUE(LoadLimitsFile(LimitsFile(), limits).empty());
        AlarmEvaluator evaluator(limits);
        std::vector<AlarmEvent> events;
        for (int n = 1; n <= RecordCount(); ++n) {
            for (const AlarmEvent& event : evaluator.Evaluate(session->Store.At(n)))
                events.push_back(event);
        }
        return events;
    }

    // The first record whose Battery Volt is at `level` on its own.
    int RecordWithBatteryAt(AlarmLevel level) const {
        const ChannelLimits* limits = form->alarmPanel().LimitsOf(kBatteryVolt);
        for (int n = 1; n <= RecordCount(); ++n) {
            const double value = session->Store.At(n).ChannelValues[kBatteryVolt];
            if (LevelOfValue(*limits, value).level == level) return n;
        }
        return 0;
    }
};

TEST_F(AlarmWindowTest, WithoutALimitsFileTheWindowStaysAsItWas) {
    OpenSampleLog();
    EXPECT_EQ(Tabs()->count(), 5);
    EXPECT_EQ(ValueBox(kBatteryVolt)->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(Chart()->Limits().has_value());
    EXPECT_EQ(form->alarmPanel().LimitsPath(), LimitsFile());
    EXPECT_EQ(form->alarmPanel().LimitsState(), "not found");
}

TEST_F(AlarmWindowTest, ListsTheChangesColoursTheBoxesAndDrawsTheLimits) {
    test::WriteBytes(LimitsFile(), test::ReadBytes(KX_SAMPLE_DATA_DIR "/sample_limits.ini"));
    Command("MnuReloadLimits")->trigger();
    EXPECT_EQ(form->alarmPanel().LimitsState(), "read");
    ASSERT_EQ(Tabs()->count(), 6);
    OpenSampleLog();

    // The tab lists what kestralix-decode reports, and counts the channels in alarm now.
    const std::vector<AlarmEvent> expected = ExpectedEvents();
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(AlarmList()->rowCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(AlarmList()->item(0, 0)->text(),
              QString::fromStdString(session->Store.At(int(expected[0].record)).RxTimestamp));
    EXPECT_EQ(AlarmList()->item(0, 1)->text(), kChannelTable[expected[0].channel].caption);
    EXPECT_EQ(AlarmList()->item(0, 3)->text().split(' ')[0],
              QString::fromLatin1(AlarmLevelText(expected[0].level).data()));
    std::array<AlarmLevel, kChannelCount> last{};
    for (const AlarmEvent& event : expected) last[event.channel] = event.level;
    const auto inAlarm = std::count_if(
        last.begin(), last.end(), [](AlarmLevel level) { return level != AlarmLevel::Normal; });
    EXPECT_EQ(Tabs()->tabText(5), inAlarm > 0 ? QStringLiteral("&Alarms (%1)").arg(inAlarm)
                                              : QStringLiteral("&Alarms"));

    // A click on a change shows its record and charts its channel, the record marked on the
    // chart as on the map.
    const int row = static_cast<int>(expected.size()) - 1;
    Tabs()->setCurrentIndex(5);
    AlarmList()->scrollToItem(AlarmList()->item(row, 1));
    QTest::mouseClick(AlarmList()->viewport(), Qt::LeftButton, {},
                      AlarmList()->visualItemRect(AlarmList()->item(row, 1)).center());
    EXPECT_EQ(form->RecordOnScreen(), expected.back().record);
    EXPECT_TRUE(ChartFrame()->title().startsWith(kChannelTable[expected.back().channel].caption));
    EXPECT_EQ(Legend(), QStringList{kChannelTable[expected.back().channel].caption});
    EXPECT_EQ(Chart()->MarkedRecord(), expected.back().record);
    EXPECT_EQ(Tabs()->currentIndex(), 5);
    const QImage marked = Chart()->grab().toImage();
    int markPixels = 0;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x)
            markPixels += marked.pixelColor(x, y) == QColor(200, 0, 200) ? 1 : 0;
    }
    EXPECT_GT(markPixels, 10);

    // Value boxes: yellow at warning, white within the limits, on the rendered picture too
    // (with another channel charted than Battery Volt).
    Tabs()->setCurrentIndex(0);
    ChannelButton(0)->click();
    const struct {
        AlarmLevel level;
        QColor colour;
    } boxes[] = {{AlarmLevel::Warning, kWarningColour}, {AlarmLevel::Normal, QColor(Qt::white)}};
    for (const auto& box : boxes) {
        const int n = RecordWithBatteryAt(box.level);
        ASSERT_GT(n, 0);
        form->MoveToRecord(n);
        QLineEdit* value = ValueBox(kBatteryVolt);
        EXPECT_EQ(value->palette().color(QPalette::Base), box.colour) << n;
        const QImage picture = value->grab().toImage();
        EXPECT_EQ(picture.pixelColor(picture.width() - 4, picture.height() / 2), box.colour) << n;
    }

    // The chart of Battery Volt: its warning range's low end as a dashed line, and the bars
    // beyond it in the warning colour; a group chart shows no limits.
    ChannelButton(kBatteryVolt)->click();
    ASSERT_TRUE(Chart()->Limits().has_value());
    EXPECT_EQ(Chart()->Limits()->warningLow, 7800);
    EXPECT_EQ(Chart()->Limits()->criticalHigh, 8400);
    const QImage chart = Chart()->grab().toImage();
    int lineRows = 0, warningPixels = 0;
    for (int y = 0; y < chart.height(); ++y) {
        int onRow = 0;
        for (int x = 0; x < chart.width(); ++x) {
            const QColor pixel = chart.pixelColor(x, y);
            onRow += pixel == QColor(200, 140, 0) ? 1 : 0;
            warningPixels += pixel == QColor(235, 170, 0) ? 1 : 0;
        }
        lineRows += onRow > chart.width() / 4 ? 1 : 0;  // dashed across the plot
    }
    EXPECT_GE(lineRows, 1);
    EXPECT_GT(warningPixels, 0);
    ChannelButton(0)->click();
    EXPECT_FALSE(Chart()->Limits().has_value()) << "Proc Time has no limits";
}

// Every text on every colour a value or a change can have reads at 4.5:1 or more: the
// transponder's state words and a number, within limits and at warning and critical, in a
// plain box and in the charted channel's; the charted channel's button; the alarm list's rows.
TEST_F(AlarmWindowTest, EveryTextReadsOnEveryAlarmColour) {
    const struct {
        const char* name;
        const char* limits;  // puts every state word and Proc Time 0 at one level
    } levels[] = {
        {"none", nullptr},
        {"normal", "[Proc Time]\nwarning = 0..2\n"},
        {"warning",
         "[Transponder Status]\nwarning = OFF, ON, UNDEF\n"
         "[Proc Time]\nwarning = 5..6\ncritical = -1..7\n"},
        {"critical",
         "[Transponder Status]\ncritical = OFF, ON, UNDEF\n"
         "[Proc Time]\nwarning = 5..6\ncritical = 5..6\n"},
    };
    auto& store = session->Store;
    for (int state = 0; state <= 2; ++state) {
        store.At(state + 1).ChannelValues[kTransponderChannel] = state;
        store.At(state + 1).ChannelValues[0] = 0;
    }
    const auto readable = [](const QWidget* widget, QPalette::ColorRole text,
                             QPalette::ColorRole back) {
        return ContrastRatio(widget->palette().color(text), widget->palette().color(back));
    };
    for (const auto& level : levels) {
        std::filesystem::remove(LimitsFile());
        if (level.limits != nullptr) test::WriteBytes(LimitsFile(), level.limits);
        Command("MnuReloadLimits")->trigger();
        ASSERT_TRUE(form->alarmPanel().LimitsFaults().empty()) << level.name;
        for (const int charted : {0, kTransponderChannel, 5}) {
            form->SelectChannel(charted);
            for (int state = 0; state <= 2; ++state) {
                SCOPED_TRACE(std::string(level.name) + ", state " + std::to_string(state) +
                             ", charted " + std::to_string(charted));
                form->ShowRecord(state + 1);
                for (const int channel : {0, kTransponderChannel}) {
                    EXPECT_GE(readable(ValueBox(channel), QPalette::Text, QPalette::Base),
                              kReadableContrast)
                        << channel;
                }
                QRadioButton* button = ChannelButton(charted);
                EXPECT_GE(readable(button, button->foregroundRole(), button->backgroundRole()),
                          kReadableContrast);
            }
        }
    }
    // The boxes did show the alarm colours.
    EXPECT_EQ(ValueBox(kTransponderChannel)->palette().color(QPalette::Base), kCriticalColour);

    test::WriteBytes(LimitsFile(), test::ReadBytes(KX_SAMPLE_DATA_DIR "/sample_limits.ini"));
    Command("MnuReloadLimits")->trigger();
    OpenSampleLog();
    ASSERT_GT(AlarmList()->rowCount(), 0);
    std::set<QRgb> backgrounds;
    for (int row = 0; row < AlarmList()->rowCount(); ++row) {
        for (int column = 0; column < AlarmList()->columnCount(); ++column) {
            const QTableWidgetItem* item = AlarmList()->item(row, column);
            const QColor text = item->foreground().style() == Qt::NoBrush
                                    ? AlarmList()->palette().color(QPalette::Text)
                                    : item->foreground().color();
            const QColor back = item->background().style() == Qt::NoBrush
                                    ? AlarmList()->palette().color(QPalette::Base)
                                    : item->background().color();
            backgrounds.insert(back.rgb());
            EXPECT_GE(ContrastRatio(text, back), kReadableContrast) << row << " " << column;
        }
    }
    EXPECT_TRUE(backgrounds.contains(kWarningColour.rgb()));
}

TEST_F(AlarmWindowTest, ARefusedLimitsFileIsReportedAndUsesNoLimits) {
    test::WriteBytes(LimitsFile(), "[Battery Volt]\nwarning = 9..1\n");
    Command("MnuReloadLimits")->trigger();
    EXPECT_EQ(form->alarmPanel().LimitsState(), "refused");
    EXPECT_EQ(StatusLine()->text().toStdString(),
              LimitsFile() + ":2: the low end 9 is above the high end 1");
    EXPECT_EQ(Tabs()->count(), 5);
}

// The "Alarms" tab is the last one, whether the limits were there at start or came with
// "Reload Limits" later; a reload without them takes it away.
TEST_F(AlarmWindowTest, TheAlarmsTabIsLastAtStartAndAfterAReload) {
    const auto alarmsTab = [this] {
        for (int i = 0; i < Tabs()->count(); ++i) {
            if (Tabs()->tabText(i).startsWith(QStringLiteral("&Alarms"))) return i;
        }
        return -1;
    };
    test::WriteBytes(LimitsFile(), test::ReadBytes(KX_SAMPLE_DATA_DIR "/sample_limits.ini"));
    Restart("TCP_SERVER=kiss.example.org\r\nTCP_PORT=8001\r\n");
    ASSERT_EQ(form->alarmPanel().LimitsState(), "read");
    const int atStart = alarmsTab();
    EXPECT_EQ(atStart, Tabs()->count() - 1);
    EXPECT_EQ(Tabs()->tabText(atStart - 1), "&Passes");

    std::filesystem::remove(LimitsFile());
    Command("MnuReloadLimits")->trigger();
    EXPECT_EQ(alarmsTab(), -1);
    test::WriteBytes(LimitsFile(), test::ReadBytes(KX_SAMPLE_DATA_DIR "/sample_limits.ini"));
    Command("MnuReloadLimits")->trigger();
    EXPECT_EQ(alarmsTab(), atStart);
}

}  // namespace
}  // namespace kx
