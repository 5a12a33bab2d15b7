// The window on the screen it opens on, its status line, what it says about empty and wrong
// inputs, and the keyboard. WindowScreenTest runs on the offscreen platform (an 800 x 600
// screen) and again under Xvfb at 1366 x 768 and at scale 2 on 2560 x 1440.

#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>
#include <functional>

#include "test_support.h"
#include "ui/control_names.h"
#include "ui/live_panel.h"
#include "ui/map_view.h"
#include "ui/messages_window.h"
#include "ui/open_satnogs_db_dialog.h"
#include "ui/status_line.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

namespace names = control_names;

// The contrast ratio of two colours by the WCAG formula.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

using WindowScreenTest = WindowTest;

// The window lies on the screen's available area, and each control of the bottom strip can
// be brought into view; where the screen is at least as large as the window's smallest size,
// they are in view without scrolling.
TEST_F(WindowScreenTest, FitsTheScreenItOpensOnWithEveryControlReachable) {
    form->PlaceOnScreen();
    form->show();
    QApplication::processEvents();
    const QRect available = form->screen()->availableGeometry();
    SCOPED_TRACE(QStringLiteral("screen %1 x %2")
                     .arg(available.width())
                     .arg(available.height())
                     .toStdString());
    // Without a window manager there is no frame; with one, the frame is the manager's.
    EXPECT_TRUE(available.contains(form->geometry()));
    EXPECT_TRUE(available.contains(form->menuBar()->mapToGlobal(QPoint(0, 0))));

    auto* scroller = form->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    for (QWidget* control : std::initializer_list<QWidget*>{
             ScreenshotButton(), StatusLine(), RecordCounter(), RecordScrollBar(), BarsBox()}) {
        SCOPED_TRACE(control->objectName().toStdString());
        const auto inView = [&] {
            const QRect place(control->mapTo(scroller->viewport(), QPoint()), control->size());
            return scroller->viewport()->rect().contains(place);
        };
        if (available.height() - form->menuBar()->height() >= form->innerArea()->minimumHeight() &&
            available.width() >= form->innerArea()->minimumWidth()) {
            EXPECT_TRUE(inView()) << "without scrolling";
        }
        scroller->ensureWidgetVisible(control, 0, 0);
        EXPECT_TRUE(inView() || control->width() > scroller->viewport()->width());
    }
}

// The dialog of "Open SatNOGS DB…" opens whole on the screen, each field wide enough for its
// text.
TEST_F(WindowScreenTest, TheSatnogsDbDialogFitsTheScreen) {
    form->PlaceOnScreen();
    form->show();
    SatnogsDbQuery query;
    query.norad = 999999999;
    query.token = std::string(40, 'f');
    OpenSatnogsDbDialog dialog(form.get(), query);
    dialog.show();
    QApplication::processEvents();
    const QRect available = dialog.screen()->availableGeometry();
    SCOPED_TRACE(QStringLiteral("screen %1 x %2")
                     .arg(available.width())
                     .arg(available.height())
                     .toStdString());
    EXPECT_LE(dialog.width(), available.width());
    EXPECT_LE(dialog.height(), available.height());
    for (const char* name : {names::kSatnogsDbNorad, names::kSatnogsDbSince, names::kSatnogsDbToken,
                             names::kSatnogsDbServer}) {
        auto* field = test::Find<QWidget>(dialog, name);
        EXPECT_GE(field->width(), field->sizeHint().width()) << name;
        EXPECT_TRUE(dialog.rect().contains(QRect(field->mapTo(&dialog, QPoint()), field->size())))
            << name;
    }
}

// "Save chart as" and "Save map as" write the pixels shown: on a scaled screen the device
// pixels, unless the name asks for a size of its own ("@2x").
TEST_F(WindowScreenTest, SavedPicturesHoldThePixelsShown) {
    form->show();
    OpenSampleLog();
    auto* map = Find<MapView>(QStringLiteral("MapView"));
    Find<QTabWidget>(names::kTabPanel)->setCurrentWidget(map);
    QApplication::processEvents();
    const struct {
        QWidget* widget;
        std::function<bool(const QString&)> save;
    } pictures[] = {
        {Chart(), [this](const QString& path) { return Chart()->SaveImage(path); }},
        {map, [map](const QString& path) { return map->SaveImage(path); }},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.widget->objectName().toStdString());
        const QString path = temp.filePath(picture.widget->objectName() + ".png");
        ASSERT_TRUE(picture.save(path));
        const QImage saved(path);
        EXPECT_EQ(saved.width(),
                  std::lround(picture.widget->width() * picture.widget->devicePixelRatioF()));
        const QString twice = temp.filePath(picture.widget->objectName() + "@3x.png");
        ASSERT_TRUE(picture.save(twice));
        EXPECT_EQ(QImage(twice).width(), picture.widget->width() * 3);
    }
}

// On a screen lower than the layout, the chart gives up height before anything scrolls.
TEST_F(WindowScreenTest, ChartGivesUpHeightFirst) {
    form->show();
    const int chartHeight = ChartFrame()->height();
    const QRect status = StatusLine()->geometry();
    form->resize(form->width(), form->height() - 100);
    QApplication::processEvents();
    EXPECT_EQ(ChartFrame()->height(), chartHeight - 100);
    EXPECT_EQ(StatusLine()->geometry(), status.translated(0, -100));
    form->resize(form->width(), 300);
    QApplication::processEvents();
    EXPECT_EQ(ChartFrame()->height(), Form1::kChartFrameMinimumHeight);
}

// Given more room, the tab panel and the chart share the extra height (half each unless the
// divider was moved) and both take the extra width; the map, the lists and the log fill the
// larger panel while the channel grid keeps its places. The window can be maximised.
TEST_F(WindowTest, GrowsWithTheWindowAndSharesTheRoomByTheDivider) {
    form->show();
    auto* tabs = Find<QTabWidget>(names::kTabPanel);
    QWidget* divider = Find<QWidget>(QStringLiteral("TabChartDivider"));
    const QRect panel = tabs->geometry();
    const QRect frame = ChartFrame()->geometry();
    const QRect grid = ChannelButton(50)->geometry();
    std::vector<std::pair<QWidget*, QSize>> fillers;
    for (const char* name : {"MapView", "PassTable", "List2", "Text5", "List4"}) {
        auto* widget = Find<QWidget>(name);
        for (int page = 0; page < tabs->count(); ++page) {
            if (tabs->widget(page)->isAncestorOf(widget) || tabs->widget(page) == widget)
                tabs->setCurrentIndex(page);
        }
        fillers.emplace_back(widget, widget->size());
    }
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    form->resize(form->size() + QSize(600, 300));
    QApplication::processEvents();
    EXPECT_EQ(tabs->geometry(), panel.adjusted(0, 0, 600, 150));
    EXPECT_EQ(ChartFrame()->geometry(), frame.adjusted(0, 150, 600, 300));
    EXPECT_EQ(divider->geometry().top(), tabs->geometry().bottom() + 1);
    EXPECT_LT(divider->geometry().bottom(), OnBoardTime()->geometry().top());
    EXPECT_EQ(ChannelButton(50)->geometry(), grid);
    for (const auto& [widget, size] : fillers) {
        for (int page = 0; page < tabs->count(); ++page) {
            if (tabs->widget(page)->isAncestorOf(widget) || tabs->widget(page) == widget)
                tabs->setCurrentIndex(page);
        }
        QApplication::processEvents();
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_GE(widget->height(), size.height() + 140);
        if (widget->objectName() != "List4") {
            EXPECT_GE(widget->width(), size.width() + 590);
        }
    }

    // The divider dragged 100 pixels up gives the chart that much more (to the percent).
    const auto mouse = [divider](QEvent::Type type, int y, Qt::MouseButtons buttons) {
        const QPointF at(divider->width() / 2.0, y);
        QMouseEvent event(type, at, divider->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(divider, &event);
    };
    mouse(QEvent::MouseButtonPress, 3, Qt::LeftButton);
    mouse(QEvent::MouseMove, -97, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, -97, Qt::NoButton);
    EXPECT_NEAR(tabs->height(), panel.height() + 50, 1);
    EXPECT_EQ(tabs->height() + ChartFrame()->height(), panel.height() + frame.height() + 300);
    EXPECT_EQ(form->tabPanelShare(), 17);

    // Remembered in conf.ini for the next start.
    Command(names::kExit)->trigger();
    const std::string confIni = ReadBytes(temp.filePath("conf.ini").toStdString());
    EXPECT_NE(confIni.find("TAB_PANEL_SHARE=17"), std::string::npos) << confIni;
    Restart(confIni);
    EXPECT_EQ(form->tabPanelShare(), 17);
}

TEST(StatusLineTest, ErrorsAndWarningsAreMarkedByTheirWording) {
    const struct {
        const char* text;
        StatusKind kind;
    } cases[] = {
        {"/data/a.kss", StatusKind::Routine},
        {"105 bytes has been added to /x/2023-04-01_.kss", StatusKind::Routine},
        {"connected to 127.0.0.1:8071", StatusKind::Routine},
        {"cannot read /data/a.kss: No such file or directory", StatusKind::Error},
        {"lost the connection to 127.0.0.1:8071: the network is down", StatusKind::Error},
        {"the server 127.0.0.1:8071 closed the connection", StatusKind::Error},
        {"a.bmp saved; converting it failed: nconvert crashed", StatusKind::Error},
        {"record store full: 10000 records", StatusKind::Warning},
        {"no KISS frames in /data/a.csv", StatusKind::Warning},
    };
    for (const auto& c : cases) EXPECT_EQ(KindOfStatus(c.text), c.kind) << c.text;
}

// Every kind reads at 4.5:1 or more on the window's grey; errors and warnings carry an icon.
TEST_F(WindowTest, StatusLineIsReadableAndMarksErrors) {
    form->show();
    const QColor background = StatusLine()->palette().color(QPalette::Base);
    const QList<QAction*> marks = StatusLine()->actions();
    ASSERT_EQ(marks.size(), 1);
    for (const auto& [text, marked] :
         {std::pair{"routine", false}, std::pair{"cannot write /x.csv: Permission denied", true},
          std::pair{"record store full: 10000 records", true}}) {
        form->ShowStatus(text);
        SCOPED_TRACE(text);
        EXPECT_GE(Contrast(StatusLine()->palette().color(QPalette::Text), background), 4.5);
        EXPECT_EQ(marks[0]->isVisible(), marked);
        EXPECT_EQ(StatusLine()->toolTip(), text);
    }
    EXPECT_NE(StatusColour(StatusKind::Error), StatusColour(StatusKind::Routine));
}

// The line starts empty and unmarked when conf.ini had nothing to ignore; a setting it ignored
// is a warning with its icon.
TEST_F(WindowTest, StatusLineStartsWithoutAMarkUnlessAWarningIsThere) {
    for (const auto& [confIni, warned] : {std::pair{"# no settings\r\n", false},
                                          std::pair{"TCP_SERVER=kiss.example.org\r\n", false},
                                          std::pair{"TCP_PORT=abc\r\n", true}}) {
        SCOPED_TRACE(confIni);
        Restart(confIni);
        form->show();
        EXPECT_EQ(StatusLine()->actions()[0]->isVisible(), warned);
        EXPECT_EQ(StatusLine()->text().isEmpty(), !warned);
    }
}

// A message too long for its room is cut in the middle of its path, so that what to do stays
// whole; with no path, or a path too short to give the room, the whole text is cut in its
// middle. A text that fits stays as it is.
TEST(StatusLineTest, LongMessagesAreCutInTheirPathsAndKeepTheAdvice) {
    EnsureApplication();
    const QFontMetrics metrics(QApplication::font());
    const QString advice = QStringLiteral("open it with File > Open SatNOGS CSV");
    const QString text = QStringLiteral(
                             "no KISS frames in /home/operator/ground-station/passes/2022/"
                             "november/kestralix-2022-11-09.csv: it looks like a SatNOGS CSV "
                             "file; ") +
                         advice;
    const int width = metrics.horizontalAdvance(text) * 2 / 3;
    const QString shown = ElideStatusText(text, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("it looks like a SatNOGS CSV file; ") + advice))
        << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("no KISS frames in /home/")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2026"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("09.csv: it"))) << shown.toStdString();

    const QString plain = QStringLiteral("a message without any path that is far too long to fit");
    const QString cut = ElideStatusText(plain, metrics, metrics.horizontalAdvance(plain) / 2);
    EXPECT_LE(metrics.horizontalAdvance(cut), metrics.horizontalAdvance(plain) / 2);
    EXPECT_TRUE(cut.contains(QStringLiteral("\u2026")));
    EXPECT_EQ(ElideStatusText(plain, metrics, metrics.horizontalAdvance(plain)), plain);
}

// The line keeps the whole message for its tool tip and for copying; "Messages" lists every
// message of the session in order (a repeated one once), also those since replaced.
TEST_F(WindowTest, MessagesListsEveryStatusMessageWhole) {
    form->show();
    const std::string longMessage = "no KISS frames in " + std::string(200, 'd') +
                                    "/x.csv: it looks like a SatNOGS CSV file; open it with "
                                    "File > Open SatNOGS CSV";
    form->ShowStatus("first");
    form->ShowStatus(longMessage);
    form->SetStatus(QString::fromStdString(longMessage));
    form->ShowStatus("cannot write /x.csv: Permission denied");
    EXPECT_EQ(StatusLine()->toolTip().toStdString(), "cannot write /x.csv: Permission denied");
    form->ShowStatus(longMessage);
    EXPECT_EQ(StatusLine()->text().toStdString(), longMessage);
    EXPECT_EQ(StatusLine()->toolTip().toStdString(), longMessage);

    Command(names::kMessages)->trigger();
    auto* list = Find<QListWidget>(QStringLiteral("MessageList"));
    ASSERT_TRUE(list->isVisible());
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text().mid(10);
    EXPECT_EQ(texts, (QStringList{"first", QString::fromStdString(longMessage),
                                  "cannot write /x.csv: Permission denied",
                                  QString::fromStdString(longMessage)}));
    form->ShowStatus("after it opened");
    EXPECT_EQ(list->item(list->count() - 1)->text().mid(10), "after it opened");
    // The error icon in front of the line opens the list as well.
    form->messagesWindow().hide();
    form->ShowStatus("cannot write /x.csv: Permission denied");
    StatusLine()->actions()[0]->trigger();
    EXPECT_TRUE(form->messagesWindow().isVisible());
}

// The live client's state label ("Closed", "Connected to …") reads like the status line.
TEST_F(WindowTest, ConnectionStateIsReadable) {
    form->show();
    auto* state = Find<QLabel>(names::kConnectionText);
    form->livePanel().RefreshStateDisplay();
    EXPECT_EQ(state->text(), "Closed");
    const QImage picture = state->grab().toImage();
    const QColor background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
    EXPECT_EQ(background, form->innerArea()->palette().color(QPalette::Window));
    EXPECT_GE(Contrast(state->palette().color(QPalette::WindowText), background), 4.5);
}

// A file of the other kind gives no frames: the status line says so and names the command
// that opens it; the counter says that nothing is loaded.
TEST_F(WindowTest, AFileOfTheOtherKindIsNamedWithItsCommand) {
    form->show();
    const struct {
        const char* sample;
        const char* command;
        const char* expected;
    } cases[] = {
        {"sample_satnogs.csv", names::kOpenKissFile,
         "no KISS frames in %1: it looks like a SatNOGS CSV file; open it with File > Open "
         "SatNOGS CSV"},
        {"sample.kss", names::kOpenSatnogsCsv,
         "no SatNOGS frames in %1: it looks like a KISS log; open it with File > Open KISS File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        const QString path = CopyOfSample(c.sample);
        form->SetFileChooser(FixedFileChooser({path}));
        Command(c.command)->trigger();
        WaitForLoad();
        EXPECT_EQ(RecordCount(), 0);
        EXPECT_EQ(StatusLine()->text(), QString::fromLatin1(c.expected).arg(path));
        EXPECT_EQ(RecordCounter()->text(), "no records");
    }
    // An empty file gives no frames either.
    const QString empty = temp.filePath(QStringLiteral("empty.kss"));
    QFile(empty).open(QIODevice::WriteOnly);
    form->SetFileChooser(FixedFileChooser({empty}));
    Command(names::kOpenKissFile)->trigger();
    WaitForLoad();
    EXPECT_EQ(StatusLine()->text(), "no KISS frames in " + empty);
}

// A load starts with a clean status line and a counter that says it is loading; afterwards
// the charted channel's button is ticked.
TEST_F(WindowTest, ALoadClearsTheOldStatusAndTicksTheChartedChannel) {
    form->show();
    form->ShowStatus("record store full: 10000 records");
    QString statusDuringLoad;
    QString counterDuringLoad;
    const QString log = CopyOfSample(QStringLiteral("sample.kss"));
    form->SetFileChooser([&](ReaderKind) {
        statusDuringLoad = StatusLine()->text();
        counterDuringLoad = RecordCounter()->text();
        return std::optional<QStringList>(QStringList{log});
    });
    Command(names::kOpenKissFile)->trigger();
    WaitForLoad();
    EXPECT_TRUE(statusDuringLoad.isEmpty()) << statusDuringLoad.toStdString();
    EXPECT_FALSE(counterDuringLoad.contains("#1 / 0"));
    EXPECT_EQ(RecordCounter()->text(), QStringLiteral("#1 / %1").arg(RecordCount()));
    EXPECT_TRUE(ChannelButton(1)->isChecked());
    EXPECT_EQ(ChartFrame()->title(), "Solar X Volt (mV)");
}

// Tab walks the main areas, the grid once; Up and Down walk down and up the grid's columns.
TEST_F(WindowTest, TabMovesBetweenTheMainAreasAndArrowsThroughTheGrid) {
    form->show();
    QApplication::setActiveWindow(form.get());
    Find<QCheckBox>(names::kTcpClient)->setFocus();
    QStringList stops;
    for (int i = 0; i < 20; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (!stops.isEmpty() && focus->objectName() == stops.front()) break;
        stops << focus->objectName();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
    }
    EXPECT_LE(stops.size(), 10) << stops.join(' ').toStdString();
    EXPECT_TRUE(stops.contains(names::kChart)) << stops.join(' ').toStdString();
    EXPECT_TRUE(stops.contains(names::kRecordScrollBar));
    EXPECT_EQ(stops.filter(names::kChannelButtonPrefix).size(), 1);

    ChannelButton(4)->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(ChannelButton(4), &down);
    EXPECT_TRUE(ChannelButton(7)->hasFocus());
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(ChannelButton(7), &up);
    EXPECT_TRUE(ChannelButton(4)->hasFocus());
    EXPECT_EQ(ChannelButton(4)->focusPolicy(), Qt::StrongFocus);  // Tab comes back here
    EXPECT_EQ(ChannelButton(7)->focusPolicy(), Qt::ClickFocus);
}

}  // namespace
}  // namespace kx::test
