// One truth on screen: the value boxes, the timestamp lines, the counter and the chart after
// each kind of drawing, live frames, loads without records, the store limit, messages loaded
// twice, keyboard browsing and the settings warnings of the first load.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "decode/value_text.h"
#include "export/tlm_report.h"
#include "sources/frame_classifier.h"
#include "sources/kiss_log_reader.h"
#include "test_support.h"
#include "ui/channel_chart.h"
#include "ui/live_panel.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

void SendKey(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// A telemetry frame as the live client receives it: command byte, then 101 frame bytes
// (no byte needs escaping); `procTime` in bytes 13-14.
std::string LiveTelemetry(int procTime) {
    std::string frame(102, '\x01');
    frame[0] = '\0';
    frame[13] = '\0';
    frame[14] = static_cast<char>(procTime);
    return frame;
}

class ConsistencyTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->livePanel().logSettings().folder = temp.path().toStdString();
        form->show();
        OpenSampleLog();
        ASSERT_EQ(RecordCount(), 300);
    }

    void Load(const QString& path) {
        form->SetFileChooser(FixedFileChooser({path}));
        Command("MnuOpenKISSFile")->trigger();
        WaitForLoad();
    }

    // The boxes, their tool tips, both timestamp lines and the counter name record n.
    void ExpectRecordShown(int n) const {
        const TelemetryRecord& record = session->Store.At(n);
        const RecordViewTexts view = ViewOfRecord(record);
        for (int i = 0; i < kChannelCount; ++i) {
            const QLineEdit& box = *ValueBox(i);
            // The view rounds to the channel's places; the files keep the exact text.
            EXPECT_EQ(box.text().toLatin1().toStdString(),
                      ShownValueText(i, record.ChannelValues[static_cast<std::size_t>(i)])
                          .value_or(view.values[i]))
                << "channel " << i;
            EXPECT_EQ(box.toolTip(), box.text()) << "channel " << i;
        }
        EXPECT_EQ(OnBoardTime()->text().toStdString(), view.obcTimestampLine);
        EXPECT_EQ(ReceptionTime()->text().toStdString(), "RX Timestamp: " + record.RxTimestamp);
        EXPECT_EQ(RecordCounter()->text(), QStringLiteral("#%1 / %2").arg(n).arg(RecordCount()));
    }

    void ExpectEmptyView() const {
        EXPECT_EQ(Chart()->RowCount(), 0);
        for (int i = 0; i < kChannelCount; ++i) EXPECT_TRUE(ValueBox(i)->text().isEmpty()) << i;
        EXPECT_TRUE(OnBoardTime()->text().isEmpty());
        EXPECT_TRUE(ReceptionTime()->text().isEmpty());
        EXPECT_EQ(RecordCounter()->text(), "no records");
        EXPECT_EQ(RecordScrollBar()->maximum(), 1);
    }
};

// Every drawing ends with the record under the scroll bar on screen, and the chart always
// matches the caption.
TEST_F(ConsistencyTest, EveryDrawingShowsTheRecordTheCounterNames) {
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList legend;
    } cases[] = {
        {"click", [&] { ChannelButton(5)->click(); }, {"EPS Boot Cause"}},
        {"Shift-click on a group",
         [&] {
             SendShift(QEvent::KeyPress);
             ChannelButton(29)->click();
             SendShift(QEvent::KeyRelease);
         },
         {"Gyroscope X", "Gyroscope Y", "Gyroscope Z"}},
        {"Shift-click on a channel of no group",
         [&] {
             SendShift(QEvent::KeyPress);
             ChannelButton(7)->click();
             SendShift(QEvent::KeyRelease);
         },
         {"MPPT Y Temp"}},
        {"right-button click on a channel of no group",
         [&] {
             SendRightButton(ChannelButton(6), QEvent::MouseButtonPress);
             ChannelButton(6)->click();
             SendRightButton(ChannelButton(6), QEvent::MouseButtonRelease);
         },
         {"MPPT X Temp"}},
        {"B", [&] { BarsBox()->click(); }, {"MPPT X Temp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->MoveToRecord(20);
        c.act();
        ExpectRecordShown(20);
        EXPECT_EQ(Legend(), c.legend);
        EXPECT_TRUE(ChartFrame()->title().startsWith(c.legend.size() == 1 ? c.legend.front()
                                                                          : "Gyroscope Y"));
    }
}

TEST_F(ConsistencyTest, ValueBoxesAreReadOnlyButSelectable) {
    form->MoveToRecord(7);
    QLineEdit* box = ValueBox(3);
    const QString before = box->text();
    for (int i = 0; i < kChannelCount; ++i) EXPECT_TRUE(ValueBox(i)->isReadOnly()) << i;
    box->setFocus();
    box->setCursorPosition(0);
    SendKey(box, Qt::Key_9, QStringLiteral("9"));
    EXPECT_EQ(box->text(), before);
    box->selectAll();
    EXPECT_EQ(box->selectedText(), before);
}

// A live frame moves the view to it only when the view was on the newest record (or nothing
// was loaded); the counter always names the record shown and the records held.
TEST_F(ConsistencyTest, LiveFramesAreFollowedOnlyFromTheNewestRecord) {
    const struct {
        const char* what;
        std::function<void()> prepare;
        int expectedRecord;  // 0: the new one
    } cases[] = {
        {"on the last record", [&] { form->MoveToRecord(RecordCount()); }, 0},
        {"elsewhere", [&] { form->MoveToRecord(5); }, 5},
        {"nothing loaded",
         [&] {
             form->SetFileChooser([](ReaderKind) { return std::optional<QStringList>(); });
             session->SelectionList.clear();
             Command("MnuOpenKISSFile")->trigger();
             WaitForLoad();
             ASSERT_EQ(RecordCount(), 0);
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        form->livePanel().HandleFrame(LiveTelemetry(77));
        const int shown = c.expectedRecord == 0 ? RecordCount() : c.expectedRecord;
        EXPECT_EQ(RecordScrollBar()->value(), shown);
        ExpectRecordShown(shown);
        EXPECT_EQ(Chart()->RowCount(), RecordCount());
    }
    EXPECT_EQ(ValueBox(0)->text(), "77");
}

// Whatever ends a load without records, nothing of the previous load stays on screen or
// within reach of the scroll bar.
TEST_F(ConsistencyTest, ALoadWithoutRecordsShowsAnEmptyView) {
    const QString empty = temp.filePath(QStringLiteral("empty.kss"));
    WriteBytes(empty.toStdString(), "");
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << temp.filePath(QStringLiteral("pass_%1_of_a_long_night.kss").arg(i));
    const QString sample = temp.filePath(QStringLiteral("sample.kss"));

    const struct {
        const char* what;
        std::function<void()> load;
    } cases[] = {
        {"an empty file", [&] { Load(empty); }},
        {"Cancel of Open SatNOGS CSV after a KISS load",
         [&] {
             form->SetFileChooser([](ReaderKind) { return std::optional<QStringList>(); });
             Command("MnuOpenServerLog")->trigger();
             WaitForLoad();
         }},
        {"too many files",
         [&] {
             form->SetFileChooser(FixedFileChooser(many));
             QTimer::singleShot(0, [] {
                 auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                 if (box != nullptr) box->button(QMessageBox::Ok)->click();
             });
             Command("MnuOpenKISSFile")->trigger();
             WaitForLoad();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(sample);
        ASSERT_EQ(RecordCount(), 300);
        form->MoveToRecord(40);
        c.load();
        EXPECT_EQ(RecordCount(), 0);
        ExpectEmptyView();
        form->MoveToRecord(5);
        ExpectEmptyView();
    }
}

// At the store's limit live frames still go to the day's log; the counter and the status line
// keep saying so.
TEST_F(ConsistencyTest, AFullStoreIsShownAsFullFrameAfterFrame) {
    test::HoldRecords(session->Store, RecordStore::kCapacity - 1);
    form->SelectChannel(1);
    form->MoveToRecord(RecordStore::kCapacity - 1);

    form->livePanel().HandleFrame(LiveTelemetry(1));  // the last record the store takes
    EXPECT_EQ(RecordCounter()->text(), "#10000 / 10000 (full)");
    EXPECT_TRUE(StatusLine()->text().startsWith("104 bytes has been added to "));

    for (int frame = 2; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        form->livePanel().HandleFrame(LiveTelemetry(frame));
        EXPECT_EQ(RecordCount(), RecordStore::kCapacity);
        EXPECT_EQ(RecordCounter()->text(), "#10000 / 10000 (full)");
        EXPECT_TRUE(StatusLine()->text().startsWith(
            "record store full: 10000 records, frames go to the log only; 104 bytes has been "
            "added to "))
            << StatusLine()->text().toStdString();
    }
    EXPECT_EQ(ValueBox(0)->text(), "1");
}

TEST_F(ConsistencyTest, ReloadingListsEachDigipeaterMessageOnce) {
    std::string message(6, '\0');
    message.replace(3, 3, kDigipeaterMarker);
    const auto timed = [&](const char* time, const std::string& text) {
        return TimestampFrame(time) + KissDataFrame(message + text);
    };
    const QString log = temp.filePath(QStringLiteral("messages.kss"));
    WriteBytes(log.toStdString(), timed("2022-11-09 07:53:13.123", "QX1AB>CQ:hi") +
                                      timed("2022-11-09 07:54:13.123", "QX1AB>CQ:hi"));
    const int before = DigipeaterMessages()->count();  // the sample's messages
    Load(log);
    ASSERT_EQ(DigipeaterMessages()->count(), before + 2);
    const int calls = UniqueCalls()->count();
    Load(log);
    form->SetFileChooser([](ReaderKind) { return std::optional<QStringList>(); });
    Command("MnuOpenKISSFile")->trigger();  // Cancel loads the same selection again
    WaitForLoad();
    EXPECT_EQ(DigipeaterMessages()->count(), before + 2);
    EXPECT_EQ(DigipeaterMessages()->item(before + 1)->text(),
              "2022-11-09 07:54:13.123 UTC  QX1AB>CQ:hi");
    EXPECT_EQ(UniqueCalls()->count(), calls);
}

// Left/Right, Page Up/Down and Home/End browse the records wherever the focus is, except in a
// field that takes typed text.
TEST_F(ConsistencyTest, KeysBrowseTheRecords) {
    form->activateWindow();
    QApplication::processEvents();
    auto* typing = new QLineEdit(form->innerArea());  // a field that takes typed text
    typing->show();
    EXPECT_EQ(RecordScrollBar()->focusPolicy(), Qt::StrongFocus);
    const struct {
        int key;
        int record;
    } keys[] = {{Qt::Key_Right, 21},  {Qt::Key_Left, 19}, {Qt::Key_PageDown, 30},
                {Qt::Key_PageUp, 10}, {Qt::Key_End, 300}, {Qt::Key_Home, 1}};
    const std::pair<const char*, QWidget*> focused[] = {
        {"scroll bar", RecordScrollBar()},
        {"option button", ChannelButton(3)},
        {"read-only value box", ValueBox(3)},
        {"session log", Find<QPlainTextEdit>("Text5")},
        {"typing field", typing},
    };
    for (const auto& [name, widget] : focused) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(name) + " key " + std::to_string(k.key));
            form->MoveToRecord(20);
            widget->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), widget);
            SendKey(widget, k.key);
            const int expected = widget == typing ? 20 : k.record;
            EXPECT_EQ(RecordScrollBar()->value(), expected);
            ExpectRecordShown(expected);
        }
    }
}

TEST_F(ConsistencyTest, SettingsWarningsHeadTheFirstLoadsSessionLog) {
    Restart("TCP_PORT=none\r\n");
    const std::string warning = IgnoredSettingsText(ParseAppConfig("TCP_PORT=none\r\n", ""));
    ASSERT_FALSE(warning.empty());
    EXPECT_EQ(StatusLine()->text().toStdString(), warning);
    const QString sample = temp.filePath(QStringLiteral("sample.kss"));
    Load(sample);
    EXPECT_TRUE(session->SessionLog.starts_with(warning + "\r\n\r\nkiss frames: "))
        << session->SessionLog.substr(0, 200);
    Load(sample);
    EXPECT_TRUE(session->SessionLog.starts_with("kiss frames: "));
}

}  // namespace
}  // namespace kx::test
