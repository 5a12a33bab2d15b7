// The main window's start-up state, layout, record view, digipeater lists, About box and exit.

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include "decode/number_text.h"
#include "sources/digipeater_log.h"
#include "ui/about_box.h"
#include "ui/channel_chart.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

const QString kDegreesPerSecond = QString::fromUtf8("\u00b0/s");

QColor TextColour(const QLineEdit* box) {
    return box->palette().color(QPalette::Text);
}

TEST_F(WindowTest, StartsWithCatalogueAndEmptyView) {
    EXPECT_EQ(form->windowTitle(), "KESTRALIX Telemetry Decoder (QX4ZT)");
    EXPECT_EQ(form->Option1[0]->text(), "Proc Time");
    EXPECT_EQ(form->Label1[0]->text(), "ms");
    EXPECT_EQ(form->Option1[20]->text(), "OBC Boot Cout");
    EXPECT_EQ(form->Label1[20]->text(), "");
    EXPECT_EQ(form->Option1[28]->text(), "Gyroscope X");
    EXPECT_EQ(form->Label1[28]->text(), kDegreesPerSecond);
    EXPECT_EQ(form->Label1[6]->text(), "C");
    EXPECT_EQ(form->Option1[51]->text(), "Transponder Status");

    EXPECT_TRUE(form->Option1[0]->isChecked());
    for (int i = 1; i < kChannelCount; ++i) EXPECT_FALSE(form->Option1[i]->isChecked()) << i;
    for (const QLineEdit* box : form->Text1) EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(form->Check1->isChecked());
    EXPECT_EQ(form->Check1->text(), "B");
    EXPECT_EQ(form->Check5->text(), "TCP client");
    EXPECT_FALSE(form->Check5->isChecked());
    EXPECT_TRUE(form->ProgressBar1->isHidden());
    EXPECT_EQ(form->Shape10->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(form->Label2->text(), "[kiss.example.org:8001]");
    EXPECT_EQ(form->RemoteHost, "kiss.example.org");
    EXPECT_EQ(form->RemotePort, 8001);
    EXPECT_EQ(session->ImagePath, temp.path().toStdString() + "/");
    EXPECT_FALSE(form->Command1->isHidden());
    EXPECT_EQ(form->Command1->text(), "S");
    EXPECT_TRUE(form->Frame1->title().isEmpty());
    EXPECT_TRUE(form->Text2->text().isEmpty());
    EXPECT_TRUE(form->Text4->text().isEmpty());
    EXPECT_TRUE(form->Label3->text().isEmpty());
    EXPECT_TRUE(form->Label4->text().isEmpty());
    EXPECT_TRUE(form->Label5->text().isEmpty());
    EXPECT_TRUE(form->Label7->text().isEmpty());
    EXPECT_EQ(form->HScroll1->minimum(), 1);
    EXPECT_EQ(form->HScroll1->value(), 1);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_EQ(form->SSTab1->count(), 3);
    EXPECT_EQ(form->SSTab1->tabText(0), "Telemetry");
    EXPECT_EQ(form->SSTab1->tabText(1), "Digipeater");
    EXPECT_EQ(form->SSTab1->tabText(2), "Info");
    EXPECT_EQ(form->SSTab1->currentIndex(), 0);
    EXPECT_EQ(form->Label6->text(), "Unique Calls:");
    EXPECT_EQ(form->MSChart1->toolTip(), "graphical value");
    EXPECT_EQ(session->SelectedChannel, 0);
}

TEST_F(WindowTest, MenusAndControlsCarryTheirNames) {
    const char* actions[] = {"MnuOpenKISSFile", "MnuOpenServerLog", "MenuFileExit", "WriteCSVFile",
                             "WriteTLMFile",    "MnuWriteMagFile",  "MnuInfo"};
    const char* captions[] = {"Open KISS File", "Open SatNOGS CSV", "Exit", "Write CSV File",
                              "Write TLM File", "Write Mag File",   "Info"};
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        const auto* action = form->findChild<QAction*>(actions[i]);
        ASSERT_NE(action, nullptr) << actions[i];
        EXPECT_EQ(action->text(), captions[i]);
    }
    EXPECT_EQ(form->MnuFile->title(), "File");
    EXPECT_EQ(form->MnuTLMFile->title(), "TLM File");
    EXPECT_TRUE(form->menuBar()->actions().contains(form->MnuInfo));

    for (const char* name :
         {"Check5", "Shape10",      "Label2",   "Label5", "SSTab1", "Frame3",  "List2",  "List4",
          "Label6", "Label8",       "Text5",    "Label7", "Label3", "Label4",  "Frame1", "MSChart1",
          "Check1", "ProgressBar1", "Command1", "Text4",  "Text2",  "HScroll1"}) {
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
    }
    EXPECT_EQ(form->findChild<QRadioButton*>("Option1_51"), form->Option1[51]);
    EXPECT_EQ(form->findChild<QLineEdit*>("Text1_0"), form->Text1[0]);
    EXPECT_EQ(form->findChild<QLabel*>("Label1_28"), form->Label1[28]);
    EXPECT_EQ(form->findChild<QTimer*>("Timer1"), form->Timer1);
}

// Places in twips / 15, relative to the inner area or to the tab panel and frames.
TEST_F(WindowTest, LaysOutTheControlsAtTheirPlaces) {
    form->show();
    QWidget* inner = form->innerArea();
    EXPECT_EQ(inner->size(), QSize(735, 775));
    EXPECT_EQ(inner->mapTo(form.get(), QPoint(0, 0)).y(), form->menuBar()->height());
    EXPECT_EQ(form->size(), form->minimumSize());  // opens at the smallest size it allows

    EXPECT_EQ(form->SSTab1->geometry(), QRect(8, 32, 721, 345));
    EXPECT_EQ(form->Frame1->geometry(), QRect(8, 400, 721, 329));
    EXPECT_EQ(form->MSChart1->geometry(), QRect(8, 16, 705, 305));
    EXPECT_EQ(form->Check1->geometry().topLeft(), QPoint(672, 304));
    // The progress bar sits between the chart frame and the bottom strip, covering nothing.
    EXPECT_EQ(form->ProgressBar1->geometry(), QRect(8, 731, 721, 10));
    for (const QWidget* other : std::initializer_list<const QWidget*>{
             form->Frame1, form->Command1, form->Text4, form->Text2, form->HScroll1}) {
        EXPECT_FALSE(form->ProgressBar1->geometry().intersects(other->geometry()))
            << other->objectName().toStdString();
    }
    EXPECT_EQ(form->Command1->geometry().size(), QSize(33, 21));
    EXPECT_EQ(form->Text4->geometry(), QRect(48, 744, 432, 19));
    EXPECT_EQ(form->Text2->geometry(), QRect(488, 744, 145, 19));
    // The longest counter fits whole.
    EXPECT_LE(form->Text2->fontMetrics().horizontalAdvance("#10000 / 10000 (full)") + 8,
              form->Text2->width());
    EXPECT_EQ(form->HScroll1->geometry(), QRect(640, 744, 89, 25));
    EXPECT_EQ(form->Label3->geometry(), QRect(168, 384, 265, 17));
    EXPECT_EQ(form->Label4->geometry(), QRect(440, 384, 281, 17));
    EXPECT_EQ(form->Shape10->size(), QSize(17, 9));
    EXPECT_EQ(form->Label2->width(), 345);

    struct Cell {
        int channel, left, top;
    };
    for (const Cell cell : {Cell{0, 8, 32}, Cell{1, 240, 32}, Cell{5, 472, 48}, Cell{50, 472, 288},
                            Cell{51, 8, 312}}) {
        const auto at = [&](QWidget* w) { return w->mapTo(form->SSTab1, QPoint(0, 0)); };
        EXPECT_EQ(at(form->Option1[cell.channel]), QPoint(cell.left, cell.top)) << cell.channel;
        EXPECT_EQ(at(form->Text1[cell.channel]), QPoint(cell.left + 128, cell.top));
        EXPECT_EQ(at(form->Label1[cell.channel]), QPoint(cell.left + 184, cell.top));
        EXPECT_EQ(form->Option1[cell.channel]->size(), QSize(121, 17));
        EXPECT_EQ(form->Text1[cell.channel]->size(), QSize(49, 19));
        EXPECT_EQ(form->Label1[cell.channel]->size(), QSize(33, 17));
    }
}

TEST_F(WindowTest, ShowsRecordWithStateWordColoursAndDate) {
    auto& store = session->Store;
    store.At(1).ChannelValues[51] = 1;
    store.At(1).ChannelValues[43] = 86400;
    store.At(1).ChannelValues[3] = 12.5;
    store.At(1).RxTimestamp = "2023-04-01 08:15:30.125 UTC";
    store.At(1).ObcTimestamp = "2023-04-01 08:15:29";
    store.At(2).ChannelValues[51] = 0;
    store.At(3).ChannelValues[51] = 2;
    store.At(4).ChannelValues[51] = 7;

    form->ShowRecord(1);
    EXPECT_EQ(form->Text1[51]->text(), "ON");
    EXPECT_EQ(TextColour(form->Text1[51]), QColor(0, 100, 0));
    EXPECT_EQ(form->Text1[43]->text(), "1970-01-02 00:00:00");
    EXPECT_EQ(form->Text1[3]->text(), QString::fromStdString(DefaultNumberText(12.5)));
    EXPECT_EQ(form->Label3->text(), "OBC Timestamp: 2023-04-01 08:15:29");
    EXPECT_EQ(form->Label4->text(), "RX Timestamp: 2023-04-01 08:15:30.125 UTC");

    form->ShowRecord(2);
    EXPECT_EQ(form->Text1[51]->text(), "OFF");
    EXPECT_EQ(TextColour(form->Text1[51]), QColor(255, 0, 0));
    EXPECT_EQ(form->Text1[43]->text(), "1970-01-01 00:00:00");
    EXPECT_EQ(form->Label3->text(), "OBC Timestamp: ");
    EXPECT_EQ(form->Label4->text(), "RX Timestamp: ");

    form->ShowRecord(3);
    EXPECT_EQ(form->Text1[51]->text(), "UNDEF");
    EXPECT_EQ(TextColour(form->Text1[51]), QColor(0, 0, 0));

    form->ShowRecord(4);  // no state word: the box keeps its text and colour
    EXPECT_EQ(form->Text1[51]->text(), "UNDEF");
    EXPECT_EQ(TextColour(form->Text1[51]), QColor(0, 0, 0));
    EXPECT_EQ(form->Text1[3]->text(), "0");
    // The other boxes never change colour.
    EXPECT_EQ(TextColour(form->Text1[3]), form->palette().color(QPalette::Text));

    form->ShowRecord(0);
    form->ShowRecord(10001);
    EXPECT_EQ(form->Text1[51]->text(), "UNDEF");
    EXPECT_EQ(form->Label3->text(), "OBC Timestamp: ");
}

TEST_F(WindowTest, ScrollBarShowsTheRecordUnderIt) {
    session->Store.RecordCount = 340;
    session->Store.At(12).ChannelValues[0] = 4711;
    form->SetScrollMaximum(340);
    form->HScroll1->setValue(12);  // as the user moves it
    EXPECT_EQ(form->Text2->text(), "#12 / 340");
    EXPECT_EQ(form->Text1[0]->text(), "4711");

    // A load without records: the counter ends in / 0 and no record is shown.
    form->Text1[0]->clear();
    session->Store.RecordCount = 0;
    form->SelectChannel(1);
    EXPECT_EQ(form->Text2->text(), "#1 / 0");
    EXPECT_TRUE(form->Text1[0]->text().isEmpty());
    EXPECT_EQ(form->HScroll1->minimum(), 1);
}

TEST_F(WindowTest, ListsDigipeaterMessagesAndCalls) {
    session->Frame.CurrentRxTimestamp = "2023-04-01 08:15:30.125 UTC";
    AddDigipeaterMessage(*session, form->port(), "AB1CD>CQ:HELLO");
    AddDigipeaterMessage(*session, form->port(), "AB1CD>CQ:AGAIN");
    AddDigipeaterMessage(*session, form->port(), "Kestralix>CQ");
    AddDigipeaterMessage(*session, form->port(), "aa9zz>CQ");
    ASSERT_EQ(form->List2->count(), 4);
    EXPECT_EQ(form->List2->item(0)->text(), "2023-04-01 08:15:30.125 UTC  AB1CD>CQ:HELLO");
    ASSERT_EQ(form->List4->count(), 2);
    EXPECT_EQ(form->List4->item(0)->text(), "aa9zz");
    EXPECT_EQ(form->List4->item(1)->text(), "AB1CD");
    EXPECT_EQ(form->Label8->text(), "2");
}

TEST_F(WindowTest, AboutBoxIsOneModelessWindow) {
    form->show();
    form->MnuInfo->trigger();
    Info* first = form->aboutBox();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), "Info");
    EXPECT_EQ(first->Label2->text(), "Version 1.1    (09 Nov 2022)");
    EXPECT_TRUE(first->Label11->text().startsWith("THIS SOFTWARE IS PROVIDED"));
    EXPECT_EQ(first->size(), QSize(491, 340));

    form->MnuInfo->trigger();
    EXPECT_EQ(form->aboutBox(), first);
    EXPECT_EQ(form->findChildren<Info*>().size(), 1);

    // Its Close button closes it; it lies inside the box, clear of the texts on the left.
    EXPECT_EQ(first->Close->text(), "Close");
    EXPECT_TRUE(first->rect().contains(first->Close->geometry()));
    EXPECT_GT(first->Close->geometry().left(), first->Label11->geometry().right());
    first->Close->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->aboutBox(), nullptr);  // closed and gone
    form->MnuInfo->trigger();
    EXPECT_TRUE(form->aboutBox()->isVisible());
}

TEST_F(WindowTest, ExitClosesWindowAndAboutBox) {
    form->show();
    form->MnuInfo->trigger();
    form->MenuFileExit->trigger();
    EXPECT_TRUE(form->isEnding());
    EXPECT_FALSE(form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->aboutBox(), nullptr);
}

TEST_F(WindowTest, ConfigDecidesScreenshotButtonAndReportsWhatWasIgnored) {
    Restart("SCREENSHOT=no\r\nTCP_PORT=abc\r\nIMAGE_PATH=/Pics/\r\n");
    EXPECT_TRUE(form->Command1->isHidden());
    EXPECT_EQ(form->RemotePort, 0);
    EXPECT_TRUE(form->Label2->text().isEmpty());
    EXPECT_EQ(session->ImagePath, "/Pics/");
    EXPECT_TRUE(form->Text4->text().contains("TCP_PORT \"abc\" is not a port number"))
        << form->Text4->text().toStdString();
    EXPECT_EQ(form->Text4->palette().color(QPalette::Text), QColor(128, 128, 128));
}

}  // namespace
}  // namespace kx::test
