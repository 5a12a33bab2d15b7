// The two open commands with a chooser in place of the file dialog: loading, cancel, too
// many files, the commands disabled during a load, files named on the command line.

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "ui/live_panel.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

FileChooser CancellingChooser() {
    return [](ReaderKind) -> std::optional<QStringList> { return std::nullopt; };
}

QString LogAsShown(const Session& session) {
    return QString::fromLatin1(session.SessionLog.c_str()).replace("\r\n", "\n");
}

TEST_F(WindowTest, OpenKissFileLoadsTheSampleLog) {
    const QString path = CopyOfSample("sample.kss");
    ReaderKind asked = ReaderKind::SatnogsCsv;
    form->SetFileChooser([&](ReaderKind reader) -> std::optional<QStringList> {
        asked = reader;
        return QStringList{path};
    });
    Command("MnuOpenKISSFile")->trigger();
    WaitForLoad();
    EXPECT_EQ(asked, ReaderKind::KissLog);
    EXPECT_GT(RecordCount(), 0);
    EXPECT_EQ(session->CurrentInputPath, path.toStdString());
    EXPECT_EQ(StatusLine()->text(), path);
    EXPECT_EQ(ChartFrame()->title(), "Solar X Volt (mV)");
    EXPECT_EQ(RecordCounter()->text(), QStringLiteral("#1 / %1").arg(RecordCount()));
    EXPECT_TRUE(SessionLogBox()->toPlainText().startsWith("kiss frames: "));
    EXPECT_EQ(SessionLogBox()->toPlainText(), LogAsShown(*session));
    EXPECT_TRUE(Command("MnuOpenKISSFile")->isEnabled());
    EXPECT_TRUE(Command("MnuOpenServerLog")->isEnabled());
}

TEST_F(WindowTest, OpenSatnogsCsvLoadsTheSampleExport) {
    const QString path = CopyOfSample("sample_satnogs.csv");
    form->SetFileChooser(FixedFileChooser({path}));
    Command("MnuOpenServerLog")->trigger();
    WaitForLoad();
    EXPECT_GT(RecordCount(), 0);
    EXPECT_EQ(ChartFrame()->title(), "Solar X Volt (mV)");
    EXPECT_EQ(RecordCounter()->text(), QStringLiteral("#1 / %1").arg(RecordCount()));
    EXPECT_TRUE(SessionLogBox()->toPlainText().contains("records from SatNOGS: "));
    EXPECT_EQ(SessionLogBox()->toPlainText(), LogAsShown(*session));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The Info tab shows the session log as it is, whether it was on screen while lines came (a
// live frame's) or brought up afterwards.
TEST_F(WindowTest, InfoTabShowsTheSessionLogWhenShownAndWhileShown) {
    form->livePanel().logSettings().folder = temp.path().toStdString();
    OpenSampleLog();
    std::string frame(102, '\x05');  // command byte, then 101 frame bytes
    frame[0] = '\0';
    form->livePanel().HandleFrame(frame);  // the Info tab not shown
    const std::size_t before = session->SessionLog.size();
    EXPECT_EQ(SessionLogBox()->toPlainText(), LogAsShown(*session));
    form->livePanel().HandleFrame(frame);  // now shown
    EXPECT_GT(session->SessionLog.size(), before);
    EXPECT_EQ(SessionLogBox()->toPlainText(), LogAsShown(*session));
}

TEST_F(WindowTest, LoadingTwiceStartsAFreshStore) {
    OpenSampleLog();
    const int once = RecordCount();
    ValueBox(0)->setText("stale");
    RecordScrollBar()->setValue(5);
    Command("MnuOpenKISSFile")->trigger();
    WaitForLoad();
    EXPECT_EQ(RecordCount(), once);
    EXPECT_EQ(SessionLogBox()->toPlainText(), LogAsShown(*session));
    // The first record of the new load brings the bar's maximum down to 1, and with it the bar.
    EXPECT_EQ(RecordScrollBar()->value(), 1);
    EXPECT_EQ(RecordCounter()->text(), QString("#1 / %1").arg(once));
}

TEST_F(WindowTest, CancelLoadsThePreviousSelectionAgain) {
    // Cancelled before anything was chosen: nothing loads and the view stays empty.
    form->SetFileChooser(CancellingChooser());
    Command("MnuOpenKISSFile")->trigger();
    WaitForLoad();
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_TRUE(ValueBox(1)->text().isEmpty());

    const QString path = CopyOfSample("sample.kss");
    form->SetFileChooser(FixedFileChooser({path}));
    Command("MnuOpenKISSFile")->trigger();
    WaitForLoad();
    const int loaded = RecordCount();

    form->SetFileChooser(CancellingChooser());
    Command("MnuOpenKISSFile")->trigger();
    WaitForLoad();
    EXPECT_EQ(RecordCount(), loaded);
    EXPECT_EQ(session->SelectionList, std::vector<std::string>{path.toStdString()});
    EXPECT_FALSE(ValueBox(1)->text().isEmpty());
}

TEST_F(WindowTest, TooManyFilesShowsTheMessageAndLoadsNothing) {
    const QString path = CopyOfSample("sample.kss");
    form->SetFileChooser(FixedFileChooser({path}));
    Command("MnuOpenKISSFile")->trigger();
    WaitForLoad();

    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << temp.filePath(QStringLiteral("pass_%1_of_a_long_night.kss").arg(i));
    ASSERT_FALSE(FitsDialogBuffer(many));
    form->SetFileChooser(FixedFileChooser(many));

    QString shownText;
    int buttonCount = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        buttonCount = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    Command("MnuOpenKISSFile")->trigger();
    WaitForLoad();

    EXPECT_EQ(shownText, QString::fromUtf8("Es wurden zu viele Dateien ausgew\u00e4hlt!"));
    EXPECT_EQ(buttonCount, 1);
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_TRUE(ValueBox(1)->text().isEmpty());
    EXPECT_EQ(session->SelectionList, std::vector<std::string>{path.toStdString()});
    EXPECT_TRUE(Command("MnuOpenKISSFile")->isEnabled());
}

TEST(DialogBuffer, ResultTextMustFitWithItsClosingNul) {
    EXPECT_EQ(DialogResultText({"/logs/x.kss"}), "/logs/x.kss");
    EXPECT_EQ(DialogResultText({"/logs/x.kss", "/logs/y.kss"}),
              QStringLiteral("/logs") + QChar(0) + "x.kss" + QChar(0) + "y.kss");

    const QString folder = "/" + QString(2041, 'f');                   // 2042 characters
    EXPECT_TRUE(FitsDialogBuffer({folder + "/a", folder + "/b"}));     // 2042 + 4 + NUL = 2047
    EXPECT_TRUE(FitsDialogBuffer({folder + "/ab", folder + "/b"}));    // 2048 with the NUL
    EXPECT_FALSE(FitsDialogBuffer({folder + "/abc", folder + "/b"}));  // 2049
    EXPECT_TRUE(FitsDialogBuffer({QString(2047, 'p')}));
    EXPECT_FALSE(FitsDialogBuffer({QString(2048, 'p')}));
}

// The load runs on its thread until the window's events take its end: right after the
// command, a second open command and the exports (which would write the window's empty
// session over the files beside the input) are refused.
TEST_F(WindowTest, OpenCommandsAndExportsAreDisabledWhileALoadRuns) {
    const QString path = CopyOfSample("sample.kss");
    form->SetFileChooser(FixedFileChooser({path}));
    Command("MnuOpenKISSFile")->trigger();
    ASSERT_TRUE(form->LoadRunning());
    const char* commands[] = {"MnuOpenKISSFile", "MnuOpenServerLog", "WriteCSVFile", "WriteTLMFile",
                              "MnuWriteMagFile"};
    for (const char* name : commands) EXPECT_FALSE(Command(name)->isEnabled()) << name;
    bool secondLoadStarted = false;
    form->SetFileChooser([&](ReaderKind) -> std::optional<QStringList> {
        secondLoadStarted = true;
        return std::nullopt;
    });
    Command("MnuOpenServerLog")->trigger();  // ignored while disabled
    form->OpenStartupFiles({CopyOfSample("sample_satnogs.csv")});
    EXPECT_FALSE(secondLoadStarted);
    WaitForLoad();
    EXPECT_GT(RecordCount(), 0);
    EXPECT_EQ(session->SelectionKind, ReaderKind::KissLog);
    EXPECT_EQ(session->SelectionList, std::vector<std::string>{path.toStdString()});
    for (const char* name : commands) EXPECT_TRUE(Command(name)->isEnabled()) << name;
}

TEST_F(WindowTest, CommandLineFilesOpenWithTheMatchingReader) {
    EXPECT_EQ(ReaderForPaths({"a.kss", "b.KSS"}), ReaderKind::KissLog);
    EXPECT_EQ(ReaderForPaths({"a.csv", "b.CSV"}), ReaderKind::SatnogsCsv);
    EXPECT_EQ(ReaderForPaths({"a.csv", "b.kss"}), ReaderKind::KissLog);

    const QString csv = CopyOfSample("sample_satnogs.csv");
    const QString relative = QDir::current().relativeFilePath(csv);
    form->OpenStartupFiles({relative});
    WaitForLoad();
    EXPECT_GT(RecordCount(), 0);
    EXPECT_EQ(session->CurrentInputPath, csv.toStdString());
    EXPECT_EQ(session->SelectionKind, ReaderKind::SatnogsCsv);
    EXPECT_TRUE(SessionLogBox()->toPlainText().contains("records from SatNOGS: "));
}

// A file that cannot be read is not shown as loaded: the status line says which file and why,
// for both commands, and the files after it are not loaded.
TEST_F(WindowTest, AFileThatCannotBeReadIsReportedInTheStatusLine) {
    const QString sample = CopyOfSample("sample.kss");
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {temp.filePath("missing.kss"), "No such file or directory"},
        {temp.path(), "Is a directory"},
        {"/dev/zero", "it is a device, not a file"},
    };
    for (const auto& c : cases) {
        for (QAction* command : {Command("MnuOpenKISSFile"), Command("MnuOpenServerLog")}) {
            SCOPED_TRACE((c.path + " " + command->text()).toStdString());
            form->SetFileChooser(FixedFileChooser({c.path, sample}));
            command->trigger();
            WaitForLoad();
            EXPECT_EQ(StatusLine()->text(), "cannot read " + c.path + ": " + c.reason);
            EXPECT_EQ(RecordCount(), 0);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_TRUE(command->isEnabled());
        }
    }
}

}  // namespace
}  // namespace kx::test
