// Derived channels in the window: channels.ini of the settings folder, read again by "Reload
// Channels"; the "Derived" tab with name, value and unit of the record shown, coloured by the
// limits; a click charts one with its limit lines; on the real widgets (offscreen).

#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "test_support.h"
#include "ui/alarm_panel.h"
#include "ui/derived_panel.h"
#include "window_fixture.h"

namespace kx {
namespace {

constexpr int kBatteryVolt = 14;
constexpr int kTotSystemCurr = 13;

constexpr const char* kChannels =
    "[Power]\n"
    "formula = battery_volt * tot_system_curr / 1000\n"
    "unit = mW\n"
    "decimals = 2\n"
    "[Half Power]\n"
    "formula = power / 2\n";

class DerivedWindowTest : public test::WindowTest {
protected:
    QTabWidget* Tabs() const { return Find<QTabWidget>("SSTab1"); }
    QTableWidget* DerivedList() const { return Find<QTableWidget>("DerivedList"); }
    std::string ChannelsFile() const { return temp.filePath("channels.ini").toStdString(); }
    std::string LimitsFile() const { return temp.filePath("limits.ini").toStdString(); }

    static double Power(const TelemetryRecord& record) {
        return std::round(record.ChannelValues[kBatteryVolt] *
                          record.ChannelValues[kTotSystemCurr] / 1000 * 100) /
               100;
    }
};

TEST_F(DerivedWindowTest, WithoutAChannelsFileTheWindowStaysAsItWas) {
    OpenSampleLog();
    EXPECT_EQ(Tabs()->count(), 5);
    EXPECT_EQ(form->derivedPanel().ChannelsPath(), ChannelsFile());
    EXPECT_EQ(form->derivedPanel().ChannelsState(), "not found");
    EXPECT_TRUE(session->Store.At(1).DerivedValues.empty());
}

TEST_F(DerivedWindowTest, TheTabShowsTheRecordAndAClickChartsTheChannelWithItsLimits) {
    test::WriteBytes(ChannelsFile(), kChannels);
    test::WriteBytes(LimitsFile(), "[Power]\nwarning = ..1500\ncritical = ..2000\n");
    OpenSampleLog();
    // The file came after the load: "Reload Channels" evaluates the loaded records.
    Command("MnuReloadChannels")->trigger();
    EXPECT_EQ(StatusLine()->text().toStdString(), ChannelsFile() + ": read");
    ASSERT_EQ(form->derivedPanel().ChannelsState(), "read");
    ASSERT_EQ(Tabs()->count(), 7);
    EXPECT_EQ(Tabs()->tabText(5), "Derived");
    EXPECT_TRUE(Tabs()->tabText(6).remove('&').startsWith("Alarms")) << "the Alarms tab stays last";

    // The record shown: name, value and unit; the value on its level's colour.
    int warning = 0;
    for (int n = 1; n <= RecordCount() && !warning; ++n) {
        const double power = Power(session->Store.At(n));
        if (power > 1500 && power <= 2000) warning = n;
    }
    ASSERT_GT(warning, 0);
    form->MoveToRecord(warning);
    const TelemetryRecord& record = session->Store.At(warning);
    ASSERT_EQ(DerivedList()->rowCount(), 2);
    EXPECT_EQ(DerivedList()->item(0, 0)->text(), "Power");
    EXPECT_EQ(DerivedList()->item(0, 1)->text().replace(',', '.').toDouble(), Power(record));
    EXPECT_EQ(DerivedList()->item(0, 2)->text(), "mW");
    EXPECT_EQ(DerivedList()->item(1, 0)->text(), "Half Power");
    EXPECT_EQ(DerivedList()->item(1, 1)->text().replace(',', '.').toDouble(),
              std::round(Power(record) / 2 * 1000) / 1000);
    EXPECT_EQ(DerivedList()->item(1, 2)->text(), "");
    EXPECT_EQ(DerivedList()->item(0, 1)->background().color(), kWarningColour);

    // A click on Power charts it alone, every record, with its limit lines.
    Tabs()->setCurrentIndex(5);
    QTest::mouseClick(DerivedList()->viewport(), Qt::LeftButton, {},
                      DerivedList()->visualItemRect(DerivedList()->item(0, 0)).center());
    EXPECT_EQ(ChartFrame()->title(), "Power (mW)");
    ASSERT_EQ(Chart()->RowCount(), RecordCount());
    for (int n = 1; n <= RecordCount(); ++n) {
        ASSERT_EQ(Chart()->Value(n - 1, 0), Power(session->Store.At(n))) << n;
    }
    ASSERT_TRUE(Chart()->Limits().has_value());
    EXPECT_EQ(Chart()->Limits()->warningHigh, 1500);
    EXPECT_EQ(Chart()->Limits()->criticalHigh, 2000);

    // A refused file: reported, and no derived channels.
    test::WriteBytes(ChannelsFile(), "[Power]\nformula = battery_volt *\n");
    Command("MnuReloadChannels")->trigger();
    EXPECT_EQ(StatusLine()->text().toStdString(),
              ChannelsFile() + ":2:26: syntax error: Unexpected end of expression");
    EXPECT_EQ(form->derivedPanel().ChannelsState(), "refused");
    EXPECT_EQ(Tabs()->count(), 5) << "the limits name Power: refused as well";
    EXPECT_TRUE(session->Store.At(1).DerivedValues.empty());
}

TEST_F(DerivedWindowTest, ChannelsReadAtStartEvaluateEveryLoadedRecord) {
    test::WriteBytes(ChannelsFile(), kChannels);
    Restart("TCP_SERVER=kiss.example.org\r\nTCP_PORT=8001\r\n");
    ASSERT_EQ(form->derivedPanel().ChannelsState(), "read");
    OpenSampleLog();
    ASSERT_GT(RecordCount(), 0);
    for (int n = 1; n <= RecordCount(); ++n) {
        ASSERT_EQ(session->Store.At(n).DerivedValues.size(), 2u);
        EXPECT_EQ(session->Store.At(n).DerivedValues[0], Power(session->Store.At(n))) << n;
    }
    EXPECT_EQ(Tabs()->tabText(Tabs()->count() - 1), "Derived");
}

}  // namespace
}  // namespace kx
