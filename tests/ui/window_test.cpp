// The main window's start-up state, what its layout lets the user see, the record view, the
// digipeater lists, the About box and exit.

#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "decode/number_text.h"
#include "sources/digipeater_log.h"
#include "test_support.h"
#include "ui/about_box.h"
#include "ui/status_line.h"
#include "ui/window_look.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

const QString kDegreesPerSecond = QString::fromUtf8("\u00b0/s");

QColor TextColour(const QLineEdit* box) {
    return box->palette().color(QPalette::Text);
}

QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) texts << action->text();
    return texts;
}

// The controls laid out side by side in one container: its direct child widgets.
QList<QWidget*> Controls(const QWidget* container) {
    return container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

std::string NameOf(const QWidget* widget) {
    return widget->objectName().toStdString();
}

TEST_F(WindowTest, OpensWithTheChannelCatalogue) {
    EXPECT_EQ(form->windowTitle(), "KESTRALIX Telemetry Decoder (QX4ZT)");
    const struct {
        int channel;
        const char* caption;
        QString unit;
    } cases[] = {
        {0, "Proc Time", "ms"},         {6, "MPPT X Temp", "C"},
        {20, "OBC Boot Cout", ""},      {28, "Gyroscope X", kDegreesPerSecond},
        {51, "Transponder Status", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelButton(c.channel)->text(), c.caption) << c.channel;
        EXPECT_EQ(UnitLabel(c.channel)->text(), c.unit) << c.channel;
    }
    for (const ChannelDef& channel : kChannelTable) {
        EXPECT_EQ(ChannelButton(channel.index)->text().toStdString(), channel.caption);
    }
}

TEST_F(WindowTest, StartsWithAnEmptyViewAndTheFirstChannelMarked) {
    EXPECT_TRUE(ChannelButton(0)->isChecked());
    for (int i = 1; i < kChannelCount; ++i) EXPECT_FALSE(ChannelButton(i)->isChecked()) << i;
    for (int i = 0; i < kChannelCount; ++i) EXPECT_TRUE(ValueBox(i)->text().isEmpty()) << i;
    EXPECT_TRUE(ChartFrame()->title().isEmpty());
    EXPECT_TRUE(RecordCounter()->text().isEmpty());
    EXPECT_TRUE(StatusLine()->text().isEmpty());
    EXPECT_TRUE(OnBoardTime()->text().isEmpty());
    EXPECT_TRUE(ReceptionTime()->text().isEmpty());
    EXPECT_TRUE(Find<QLabel>("Label5")->text().isEmpty());
    EXPECT_TRUE(Find<QLabel>("Label7")->text().isEmpty());
    EXPECT_EQ(RecordScrollBar()->minimum(), 1);
    EXPECT_EQ(RecordScrollBar()->value(), 1);
    EXPECT_TRUE(Find<QProgressBar>("ProgressBar1")->isHidden());
    EXPECT_EQ(Chart()->RowCount(), 0);
}

TEST_F(WindowTest, StartsWithTheLiveClientOffAndItsServerNamed) {
    const auto* client = Find<QCheckBox>("Check5");
    EXPECT_EQ(client->text(), "TCP client");
    EXPECT_FALSE(client->isChecked());
    EXPECT_EQ(Find<QFrame>("Shape10")->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(Find<QLabel>("Label2")->text(), "[kiss.example.org:8001]");
    // The state display is refreshed once a second from start-up on.
    const auto* timer = Find<QTimer>("Timer1");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
}

TEST_F(WindowTest, ShowsTheTabsAndTheChartControls) {
    const auto* tabs = Find<QTabWidget>("SSTab1");
    ASSERT_EQ(tabs->count(), 5);
    // Each with its mnemonic, unique in the window.
    EXPECT_EQ(tabs->tabText(0), "Te&lemetry");
    EXPECT_EQ(tabs->tabText(1), "&Digipeater");
    EXPECT_EQ(tabs->tabText(2), "I&nfo");
    EXPECT_EQ(tabs->tabText(3), "&Map");
    EXPECT_EQ(tabs->tabText(4), "&Passes");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(Find<QLabel>("Label6")->text(), "Unique Calls:");
    EXPECT_EQ(BarsBox()->text(), "B");
    EXPECT_TRUE(BarsBox()->isChecked());
    const auto* screenshot = ScreenshotButton();
    EXPECT_EQ(screenshot->text(), "S");
    EXPECT_FALSE(screenshot->isHidden());
    EXPECT_EQ(Chart()->toolTip(), "graphical value");
}

TEST_F(WindowTest, MenuBarOffersTheCommands) {
    const QList<QAction*> bar = form->menuBar()->actions();
    // Each with its mnemonic (Alt+F opens "File"), unique within its menu.
    ASSERT_EQ(Texts(bar), (QStringList{"&File", "&TLM File", "&View", "&Info"}));
    EXPECT_EQ(Texts(bar[0]->menu()->actions()),
              (QStringList{"&Open KISS File", "Open &SatNOGS CSV",
                           QString::fromUtf8("Open &Archive\u2026"),
                           QString::fromUtf8("Open SatNOGS &DB\u2026"), "Cancel &Load",
                           "&Reload Limits", "Reload &Channels", "E&xit"}));
    EXPECT_EQ(Texts(bar[1]->menu()->actions()),
              (QStringList{"Write &CSV File", "Write &TLM File", "Write &Mag File"}));
    EXPECT_EQ(Texts(bar[2]->menu()->actions()),
              (QStringList{"&Next Tab", "&Previous Tab", "", "&Messages\u2026"}));
    EXPECT_EQ(bar[3]->menu(), nullptr);  // a command of its own
}

// Scripts and outside tests find the controls and commands by these names.
TEST_F(WindowTest, ControlsAndCommandsKeepTheirLayoutNames) {
    for (const char* name : {"MnuFile",
                             "MnuOpenKISSFile",
                             "MnuOpenServerLog",
                             "MnuOpenArchive",
                             "MnuOpenSatnogsDb",
                             "MenuFileExit",
                             "MnuTLMFile",
                             "WriteCSVFile",
                             "WriteTLMFile",
                             "MnuWriteMagFile",
                             "MnuInfo",
                             "Check5",
                             "Shape10",
                             "Label2",
                             "Label5",
                             "SSTab1",
                             "Frame3",
                             "List2",
                             "List4",
                             "Label6",
                             "Label8",
                             "Text5",
                             "Label7",
                             "Label3",
                             "Label4",
                             "Frame1",
                             "MSChart1",
                             "Check1",
                             "ProgressBar1",
                             "Command1",
                             "Text4",
                             "Text2",
                             "HScroll1",
                             "Timer1",
                             "InnerArea"}) {
        EXPECT_NE(form->findChild<QObject*>(name), nullptr) << name;
    }
    for (int i = 0; i < kChannelCount; ++i) {
        for (const char* prefix : {"Option1_", "Text1_", "Label1_"}) {
            EXPECT_NE(form->findChild<QWidget*>(prefix + QString::number(i)), nullptr)
                << prefix << i;
        }
    }
}

// The layout's size, wider only where the font needs it; the window may shrink below it.
TEST_F(WindowTest, OpensAtItsNaturalSizeWithTheInnerAreaBelowTheMenuBar) {
    form->show();
    QWidget* inner = form->innerArea();
    EXPECT_EQ(form->size(), form->NaturalSize());
    EXPECT_EQ(inner->height(), Form1::kInnerHeight);
    EXPECT_GE(inner->width(), Form1::kInnerWidth);
    EXPECT_EQ(inner->width(), form->width());
    EXPECT_EQ(inner->mapTo(form.get(), QPoint(0, 0)).y(), form->menuBar()->height());
    EXPECT_LT(form->minimumSizeHint().height(), form->height());
}

// Every control lies inside what holds it, and none hides another: rows of the channel grid
// share at most the edge of a box (the rows are closer than the boxes are tall), and the "B"
// box stands over the chart's corner, which keeps clear of it.
TEST_F(WindowTest, EveryControlLiesInsideItsContainerAndNoneCoversAnother) {
    form->show();
    constexpr int kSharedEdge = 3;
    auto* tabs = Find<QTabWidget>("SSTab1");
    const int belowTabStrip = tabs->tabBar()->geometry().bottom();
    struct Container {
        QWidget* widget;
        QWidget* bounds;  // the tab pages' controls are laid out in the panel
    };
    std::vector<Container> containers = {{form->innerArea(), form->innerArea()},
                                         {ChartFrame(), ChartFrame()},
                                         {Find<QWidget>("Frame3"), Find<QWidget>("Frame3")}};
    for (int page = 0; page < tabs->count(); ++page)
        containers.push_back({tabs->widget(page), tabs});
    for (const auto& [container, bounds] : containers) {
        // A page whose controls a layout places is laid out when it is first shown.
        if (bounds == tabs) tabs->setCurrentWidget(container);
        const QList<QWidget*> controls = Controls(container);
        for (const QWidget* control : controls) {
            const QRect place(control->mapTo(bounds, QPoint()), control->size());
            EXPECT_TRUE(bounds->rect().contains(place)) << NameOf(control);
            if (bounds == tabs) {
                EXPECT_GT(place.top(), belowTabStrip) << NameOf(control);
            }
            for (const QWidget* other : controls) {
                if (other <= control) continue;
                const bool chartAndB = (control == Chart() && other == BarsBox()) ||
                                       (other == Chart() && control == BarsBox());
                if (chartAndB) continue;
                const QRect shared = control->geometry() & other->geometry();
                EXPECT_TRUE(shared.isEmpty() ||
                            std::min(shared.width(), shared.height()) <= kSharedEdge)
                    << NameOf(control) << " and " << NameOf(other);
            }
        }
    }
}

// The grid reads like the channel list: left to right, then down, each channel's button, value
// box and unit on one line; the transponder state alone below the rest.
TEST_F(WindowTest, ChannelGridReadsInChannelOrder) {
    form->show();
    for (int i = 0; i < kChannelCount; ++i) {
        SCOPED_TRACE(i);
        const QRect button = ChannelButton(i)->geometry();
        const QRect box = ValueBox(i)->geometry();
        const QRect unit = UnitLabel(i)->geometry();
        EXPECT_LT(button.right(), box.left());
        EXPECT_LT(box.right(), unit.left());
        EXPECT_LE(std::abs(box.center().y() - button.center().y()), 2);
        EXPECT_LE(std::abs(unit.center().y() - button.center().y()), 2);
        if (i == 0) continue;
        const QRect previous = ChannelButton(i - 1)->geometry();
        const bool sameLine = button.top() == previous.top();
        EXPECT_TRUE(
            (sameLine && button.left() > previous.left()) ||
            (!sameLine && button.top() > previous.top() && button.left() <= previous.left()));
    }
    EXPECT_EQ(ChannelButton(kTransponderChannel)->x(), ChannelButton(0)->x());
    EXPECT_GT(ChannelButton(kTransponderChannel)->y(),
              ChannelButton(kTransponderChannel - 1)->geometry().bottom());
}

// Captions, units and the texts the window writes are not cut off: the longest counter, a
// reception time with milliseconds, the server label, the value boxes a line high.
TEST_F(WindowTest, CaptionsAndLongestTextsFitTheirControls) {
    form->show();
    const auto fits = [](QWidget* control) {
        return control->sizeHint().width() <= control->width();
    };
    for (int i = 0; i < kChannelCount; ++i) {
        EXPECT_TRUE(fits(ChannelButton(i))) << ChannelButton(i)->text().toStdString();
        EXPECT_TRUE(fits(UnitLabel(i))) << UnitLabel(i)->text().toStdString();
        EXPECT_GE(ValueBox(i)->contentsRect().height(), ValueBox(i)->fontMetrics().height()) << i;
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{BarsBox(), Find<QCheckBox>("Check5"),
                                         Find<QLabel>("Label2"), Find<QLabel>("Label6")}) {
        EXPECT_TRUE(fits(control)) << NameOf(control);
    }
    const auto* screenshot = ScreenshotButton();
    EXPECT_LT(screenshot->fontMetrics().horizontalAdvance(screenshot->text()), screenshot->width());

    RecordCounter()->setText("#10000 / 10000 (full)");
    OnBoardTime()->setText("OBC Timestamp: 2023-04-01 08:15:29");
    ReceptionTime()->setText("RX Timestamp: 2023-04-01 08:15:30.125 UTC");
    Find<QLabel>("Label2")->setText("[kiss.example.org:8001]");
    for (QWidget* control :
         std::initializer_list<QWidget*>{OnBoardTime(), ReceptionTime(), Find<QLabel>("Label2")}) {
        EXPECT_TRUE(fits(control)) << NameOf(control);
    }
    constexpr int kTextMargins = 8;
    EXPECT_LE(
        RecordCounter()->fontMetrics().horizontalAdvance(RecordCounter()->text()) + kTextMargins,
        RecordCounter()->width());
}

// The fit tests run once more under each font set the tests name (FONTCONFIG_FILE); the font
// set asked for must be the one in use, or they would prove nothing.
TEST_F(WindowTest, FitTestsRunInTheFontSetAsked) {
    const QString family = qEnvironmentVariable("KX_EXPECTED_FONT_FAMILY");
    if (family.isEmpty()) GTEST_SKIP() << "the system's fonts";
    EXPECT_EQ(QFontInfo(ChannelButton(0)->font()).family(), family);
    EXPECT_EQ(QFontInfo(ValueBox(0)->font()).family(), family);
}

// Every table's column titles are in the window's font and show whole: the passes, the alarms
// (with a limits file) and any other table; the digipeater tab's caption as well.
TEST_F(WindowTest, TableHeadersFitTheirText) {
    WriteBytes(temp.filePath("limits.ini").toStdString(),
               ReadBytes(KX_SAMPLE_DATA_DIR "/sample_limits.ini"));
    Command("MnuReloadLimits")->trigger();
    OpenSampleLog();
    form->show();
    auto* tabs = Find<QTabWidget>("SSTab1");
    const QFontInfo windowFont(form->font());
    QStringList tables;
    for (QTableView* table : form->findChildren<QTableView*>()) {
        SCOPED_TRACE(NameOf(table));
        tables << table->objectName();
        for (int page = 0; page < tabs->count(); ++page) {
            if (tabs->widget(page)->isAncestorOf(table)) tabs->setCurrentIndex(page);
        }
        QHeaderView* header = table->horizontalHeader();
        ASSERT_TRUE(header->isVisible());
        EXPECT_EQ(QFontInfo(header->font()).family(), windowFont.family());
        EXPECT_EQ(header->font().pointSizeF(), form->font().pointSizeF());
        EXPECT_GE(header->height(), header->fontMetrics().height());
        const QFontMetrics metrics(form->font());
        for (int column = 0; column < header->count(); ++column) {
            const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
            SCOPED_TRACE(title.toStdString());
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
            EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(title));
        }
    }
    EXPECT_TRUE(tables.contains("PassTable"));
    EXPECT_TRUE(tables.contains("AlarmList"));
    auto* callsCaption = Find<QLabel>("Label6");
    EXPECT_EQ(QFontInfo(callsCaption->font()).family(), windowFont.family());
    EXPECT_LE(callsCaption->sizeHint().width(), callsCaption->width());
}

// The widest values of the channels' fields show whole, from their first character, also
// after the box had the focus and was left with the cursor at the end.
TEST_F(WindowTest, WidestValuesFitTheirBoxes) {
    form->show();
    QApplication::setActiveWindow(form.get());  // focus changes reach the boxes
    const struct {
        int channel;
        const char* text;
    } cases[] = {
        {43, "2106-02-07 06:28:15"},
        {44, "-2147.483648"},
        {45, "-2147.483648"},
        {46, "-2147.483648"},
        {31, "-376080"},
        {32, "-434280"},
        {28, "-327.68"},
        {0, "-32768"},
        {14, "65535"},
        {51, "UNDEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QLineEdit* box = ValueBox(c.channel);
        box->setText(c.text);
        box->setFocus();
        box->end(false);  // the text scrolls now if it is wider than the box
        const int left = box->contentsRect().left() + 3;
        EXPECT_EQ(box->cursorPositionAt(QPoint(left, box->height() / 2)), 0);
        box->clearFocus();
        EXPECT_EQ(box->cursorPosition(), 0);
    }
}

TEST_F(WindowTest, ShowsRecordWithStateWordColoursAndDate) {
    auto& store = session->Store;
    store.At(1).ChannelValues[51] = 1;
    store.At(1).ChannelValues[43] = 86400;
    store.At(1).ChannelValues[28] = 12.5;
    store.At(1).RxTimestamp = "2023-04-01 08:15:30.125 UTC";
    store.At(1).ObcTimestamp = "2023-04-01 08:15:29";
    store.At(2).ChannelValues[51] = 0;
    store.At(3).ChannelValues[51] = 2;
    store.At(4).ChannelValues[51] = 7;
    QLineEdit* state = ValueBox(51);

    form->ShowRecord(1);
    EXPECT_EQ(state->text(), "ON");
    EXPECT_EQ(TextColour(state), QColor(0, 100, 0));
    EXPECT_EQ(ValueBox(43)->text(), "1970-01-02 00:00:00");
    EXPECT_EQ(ValueBox(28)->text(), QString::fromStdString(DefaultNumberText(12.5)));
    EXPECT_EQ(OnBoardTime()->text(), "OBC Timestamp: 2023-04-01 08:15:29");
    EXPECT_EQ(ReceptionTime()->text(), "RX Timestamp: 2023-04-01 08:15:30.125 UTC");

    form->ShowRecord(2);
    EXPECT_EQ(state->text(), "OFF");
    // Red, as dark as a white box needs for 4.5:1 (pure red reads at 4.0:1).
    EXPECT_EQ(TextColour(state), ReadableOn(QColor(255, 0, 0), Qt::white));
    EXPECT_EQ(TextColour(state).hue(), 0);
    EXPECT_GT(TextColour(state).red(), 220);
    EXPECT_EQ(ValueBox(43)->text(), "1970-01-01 00:00:00");
    EXPECT_EQ(OnBoardTime()->text(), "OBC Timestamp: ");
    EXPECT_EQ(ReceptionTime()->text(), "RX Timestamp: ");

    form->ShowRecord(3);
    EXPECT_EQ(state->text(), "UNDEF");
    EXPECT_EQ(TextColour(state), QColor(0, 0, 0));

    form->ShowRecord(4);  // no state word: the box keeps its text and colour
    EXPECT_EQ(state->text(), "UNDEF");
    EXPECT_EQ(TextColour(state), QColor(0, 0, 0));
    EXPECT_EQ(ValueBox(3)->text(), "0");
    // The other boxes never change colour.
    EXPECT_EQ(TextColour(ValueBox(3)), form->palette().color(QPalette::Text));

    form->ShowRecord(0);
    form->ShowRecord(10001);
    EXPECT_EQ(state->text(), "UNDEF");
    EXPECT_EQ(OnBoardTime()->text(), "OBC Timestamp: ");
}

TEST_F(WindowTest, ScrollBarShowsTheRecordUnderIt) {
    test::HoldRecords(session->Store, 340);
    session->Store.At(12).ChannelValues[0] = 4711;
    form->SetScrollMaximum(340);
    RecordScrollBar()->setValue(12);  // as the user moves it
    EXPECT_EQ(RecordCounter()->text(), "#12 / 340");
    EXPECT_EQ(ValueBox(0)->text(), "4711");

    // A load without records: the counter says so and no record is shown.
    ValueBox(0)->clear();
    session->Store.Reset();
    form->SelectChannel(1);
    EXPECT_EQ(RecordCounter()->text(), "no records");
    EXPECT_TRUE(ValueBox(0)->text().isEmpty());
    EXPECT_EQ(RecordScrollBar()->minimum(), 1);
}

TEST_F(WindowTest, ListsDigipeaterMessagesAndCalls) {
    const std::string time = "2023-04-01 08:15:30.125 UTC";
    for (const char* text : {"AB1CD>CQ:HELLO", "AB1CD>CQ:AGAIN", "Kestralix>CQ", "aa9zz>CQ"}) {
        AddDigipeaterMessage(*session, form->events(), time, text);
    }
    ASSERT_EQ(DigipeaterMessages()->count(), 4);
    EXPECT_EQ(DigipeaterMessages()->item(0)->text(), "2023-04-01 08:15:30.125 UTC  AB1CD>CQ:HELLO");
    ASSERT_EQ(UniqueCalls()->count(), 2);
    EXPECT_EQ(UniqueCalls()->item(0)->text(), "aa9zz");
    EXPECT_EQ(UniqueCalls()->item(1)->text(), "AB1CD");
    EXPECT_EQ(Find<QLabel>("Label8")->text(), "2");
}

TEST_F(WindowTest, AboutBoxIsOneModelessWindow) {
    form->show();
    Command("MnuInfo")->trigger();
    Info* first = form->aboutBox();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), "Info");
    EXPECT_EQ(first->Label2->text(), "Version 1.1    (09 Nov 2022)");
    EXPECT_TRUE(first->Label11->text().startsWith("THIS SOFTWARE IS PROVIDED"));
    EXPECT_EQ(first->size(), QSize(491, 340));
    // The grey disclaimer and folder lines read at 4.5:1 on the white box.
    for (const QLabel* grey : {first->Label11, first->LabelFolders}) {
        EXPECT_GE(ContrastRatio(grey->palette().color(QPalette::WindowText),
                                first->palette().color(QPalette::Window)),
                  kReadableContrast);
    }

    Command("MnuInfo")->trigger();
    EXPECT_EQ(form->aboutBox(), first);
    EXPECT_EQ(form->findChildren<Info*>().size(), 1);
}

TEST_F(WindowTest, AboutBoxClosesWithItsCloseButton) {
    form->show();
    Command("MnuInfo")->trigger();
    Info* box = form->aboutBox();
    ASSERT_NE(box, nullptr);
    // The button lies inside the box, clear of the texts on the left.
    EXPECT_EQ(box->Close->text(), "Close");
    EXPECT_TRUE(box->rect().contains(box->Close->geometry()));
    EXPECT_GT(box->Close->geometry().left(), box->Label11->geometry().right());
    box->Close->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->aboutBox(), nullptr);  // closed and gone
    Command("MnuInfo")->trigger();
    EXPECT_TRUE(form->aboutBox()->isVisible());
}

TEST_F(WindowTest, ExitClosesWindowAndAboutBox) {
    form->show();
    Command("MnuInfo")->trigger();
    Command("MenuFileExit")->trigger();
    EXPECT_TRUE(form->isEnding());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->aboutBox(), nullptr);
}

TEST_F(WindowTest, TheScreenshotFolderComesFromTheSettings) {
    EXPECT_EQ(form->config().ImagePath, temp.path().toStdString() + "/");
    Restart("IMAGE_PATH=/Pics/\r\n");
    EXPECT_EQ(form->config().ImagePath, "/Pics/");
}

TEST_F(WindowTest, ConfigDecidesScreenshotButtonAndReportsWhatWasIgnored) {
    Restart("SCREENSHOT=no\r\nTCP_PORT=abc\r\n");
    EXPECT_TRUE(ScreenshotButton()->isHidden());
    EXPECT_EQ(form->config().TcpPort, 0);
    EXPECT_TRUE(Find<QLabel>("Label2")->text().isEmpty());
    EXPECT_TRUE(StatusLine()->text().contains("TCP_PORT \"abc\" is not a port number"))
        << StatusLine()->text().toStdString();
    EXPECT_EQ(StatusLine()->palette().color(QPalette::Text), StatusColour(StatusKind::Warning));
}

}  // namespace
}  // namespace kx::test
