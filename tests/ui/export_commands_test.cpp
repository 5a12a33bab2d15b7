// The "TLM File" menu commands and the screenshot on the real window: the exports against the
// headless command's files, the report following the record on screen, the cases without an
// input, unwritable folders, and the bitmap with its name, its picture and the converter.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "export/export_file.h"
#include "export/tlm_report.h"
#include "test_support.h"
#include "ui/screenshot.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

// Adds to the window fixture what the export and screenshot tests share: loading a sample through
// the menu, running kestralix-decode to get the expected bytes for the same input, reading the
// status line and naming paths in the temporary folder.
class ExportCommandsTest : public WindowTest {
protected:
    // Loads a sample file through the open command its kind belongs to.
    std::string Load(const QString& sampleName, ReaderKind reader) {
        // The chooser is replaced, so the open command receives `path` and asks nothing.
        const QString path = CopyOfSample(sampleName);
        form->SetFileChooser(FixedFileChooser({path}));
        // Only KissLog uses the KISS open command; every other kind, here SatnogsCsv, goes through
        // MnuOpenServerLog.
        Command(reader == ReaderKind::KissLog ? "MnuOpenKISSFile" : "MnuOpenServerLog")->trigger();
        WaitForLoad();
        // At least three records are needed, because the report test moves to record 3.
        EXPECT_GT(RecordCount(), 2);
        return path.toStdString();
    }

    // What kestralix-decode writes for `input` with the output option `option` (and `extra`).
    std::string HeadlessOutput(const std::string& input, ReaderKind reader, const QString& option,
                               const QStringList& extra = {}) {
        // Every call writes the same headless.out, so its bytes are read before the next call
        // replaces them.
        const QString output = temp.filePath(QStringLiteral("headless.out"));
        QStringList args = extra;
        // The argument order is `extra`, then --satnogs, then the option with its output path,
        // then the input. For example, a KISS log with --tlm and extra {--record, 3} gives
        // `--record 3 --tlm <temp>/headless.out <input>`.
        if (reader == ReaderKind::SatnogsCsv) args << QStringLiteral("--satnogs");
        args << option << output << QString::fromStdString(input);
        // A non-zero exit code fails the check, but the output file is still read and compared.
        EXPECT_EQ(QProcess::execute(QStringLiteral(KX_DECODE_PROGRAM), args), 0);
        return ReadBytes(output.toStdString());
    }

    std::string Status() const { return StatusLine()->text().toStdString(); }

    std::string TempPath(const QString& name) const { return temp.filePath(name).toStdString(); }

    // A folder path under a regular file: nothing can be written there, not even by root.
    std::string UnwritableFolder() const {
        WriteBytes(TempPath(QStringLiteral("file.txt")), "x");
        // The path ends in a slash, so callers append a file name directly, as in
        // `UnwritableFolder() + "pass.kss"`.
        return TempPath(QStringLiteral("file.txt/sub/"));
    }
};

// `name` only labels the trace, `command` is the menu object to trigger, `suffix` is what
// ExportPath adds to the input path, and `option` is the matching kestralix-decode flag.
struct ExportCase {
    const char* name;
    const char* command;
    const char* suffix;
    const char* option;
};

const ExportCase kCsv{"csv", "WriteCSVFile", ".csv", "--csv"};
const ExportCase kTlm{"tlm", "WriteTLMFile", ".tlm", "--tlm"};
const ExportCase kMag{"mag", "MnuWriteMagFile", "_mag.csv", "--mag"};

// Both samples are loaded into the same window one after the other; the second Load replaces the
// first. After each load, every listed export is compared byte for byte with the headless file for
// the same input.
TEST_F(ExportCommandsTest, EachExportEqualsTheHeadlessCommandsFile) {
    const struct {
        QString sample;
        ReaderKind reader;
        std::vector<ExportCase> exports;
    } inputs[] = {
        {QStringLiteral("sample.kss"), ReaderKind::KissLog, {kCsv, kTlm, kMag}},
        // The CSV export of a SatNOGS file would be the file itself: see below.
        {QStringLiteral("sample_satnogs.csv"), ReaderKind::SatnogsCsv, {kTlm, kMag}},
    };
    for (const auto& [sample, reader, exports] : inputs) {
        const std::string input = Load(sample, reader);
        for (const ExportCase& c : exports) {
            SCOPED_TRACE(sample.toStdString() + " " + c.name);
            Command(c.command)->trigger();
            // The status and the file are read only after the command has been given the same wait
            // as a load.
            WaitForLoad();
            const std::string written = ExportPath(input, c.suffix);
            EXPECT_EQ(Status(), written + " has been written");
            EXPECT_EQ(ReadBytes(written),
                      HeadlessOutput(input, reader, QString::fromLatin1(c.option)));
        }
    }
}

// For a SatNOGS CSV the CSV export path is the input itself. The command must refuse it and leave
// the input's bytes as they were.
TEST_F(ExportCommandsTest, CsvExportNeverReplacesTheSatnogsFileItWasLoadedFrom) {
    const std::string input = Load(QStringLiteral("sample_satnogs.csv"), ReaderKind::SatnogsCsv);
    const std::string before = ReadBytes(input);
    Command("WriteCSVFile")->trigger();
    EXPECT_EQ(Status(), "cannot write " + input + ": it is a loaded input file");
    EXPECT_EQ(ReadBytes(input), before);
}

TEST_F(ExportCommandsTest, TlmReportFollowsTheRecordOnScreen) {
    const std::string input = Load(QStringLiteral("sample.kss"), ReaderKind::KissLog);
    const std::string report = ExportPath(input, ".tlm");
    std::string previous;
    // The order 3, last, 1 makes each record differ from the one before. `previous` starts empty,
    // so the first pass checks that the report is not empty.
    for (const int record : {3, RecordCount(), 1}) {
        SCOPED_TRACE(record);
        // The scroll bar value is the record number, and the same number goes to the headless
        // command as --record.
        RecordScrollBar()->setValue(record);
        ChannelButton(5)->click();  // a chart drawing keeps the record the counter names
        Command("WriteTLMFile")->trigger();
        const std::string bytes = ReadBytes(report);
        EXPECT_EQ(bytes, HeadlessOutput(input, ReaderKind::KissLog, QStringLiteral("--tlm"),
                                        {QStringLiteral("--record"), QString::number(record)}));
        EXPECT_NE(bytes, previous);
        previous = bytes;
    }
}

TEST_F(ExportCommandsTest, WithoutAnInputFile) {
    // Temp becomes the working directory, so the default report name kestralix.tlm lands there.
    // The emptiness check then proves that the CSV and mag commands wrote nothing at all.
    const ScopedCurrentDir inTemp(temp.path().toStdString());

    Command("WriteCSVFile")->trigger();
    EXPECT_EQ(Status(), "no input file");
    Command("MnuWriteMagFile")->trigger();
    EXPECT_EQ(Status(), "no input file");
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // The report goes to the default name; the input path stays empty, so the other commands
    // still have no input file.
    Command("WriteTLMFile")->trigger();
    // With nothing loaded, the report is TlmReportText of empty view texts, written to the default
    // name relative to the working directory.
    EXPECT_EQ(Status(), "kestralix.tlm has been written");
    EXPECT_EQ(session->CurrentInputPath, "");
    EXPECT_EQ(ReadBytes(TempPath(QStringLiteral("kestralix.tlm"))),
              TlmReportText(RecordViewTexts{}));
    Command("WriteCSVFile")->trigger();
    EXPECT_EQ(Status(), "no input file");
    // Writing kestralix.tlm did not make it the input, so the CSV command still refuses and no
    // kestralix.csv appears.
    EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral("kestralix.csv"))));
}

TEST_F(ExportCommandsTest, AnExportThatCannotBeWrittenNamesPathAndReason) {
    // The input path is set directly, without a load, so the exports use whatever the window
    // holds. Each status must name the export path and then give a non-empty reason after the
    // colon.
    session->CurrentInputPath = UnwritableFolder() + "pass.kss";
    for (const ExportCase& c : {kCsv, kTlm, kMag}) {
        SCOPED_TRACE(c.name);
        Command(c.command)->trigger();
        WaitForLoad();
        const std::string prefix =
            "cannot write " + ExportPath(session->CurrentInputPath, c.suffix) + ": ";
        EXPECT_TRUE(Status().starts_with(prefix)) << Status();
        EXPECT_GT(Status().size(), prefix.size());
    }
}

// Only the input's file name without its extension is kept, plus .bmp, and it is appended to
// IMAGE_PATH as plain text. So /data/csv.kss/csv_export.csv gives csv_export.bmp (the .kss folder
// is ignored), .KSS in capitals is replaced too, "/pics/shot_" acts as a name prefix, and an empty
// IMAGE_PATH leaves the bare name.
TEST(ScreenshotNameTest, ImagePathThenTheInputsFileNameWithExtensionBmp) {
    const struct {
        const char* imagePath;
        const char* input;
        const char* name;
    } cases[] = {
        {"/pics/", "/tmp/x/pass.kss", "/pics/pass.bmp"},
        {"/pics/", "/data/csv.kss/csv_export.csv", "/pics/csv_export.bmp"},
        {"/pics/", "/data/kss_pass.KSS", "/pics/kss_pass.bmp"},
        {"/pics/", "kestralix.tlm", "/pics/kestralix.bmp"},
        {"/pics/", "kestralix_screenshot.bmp", "/pics/kestralix_screenshot.bmp"},
        {"/pics/", "/data/no_extension", "/pics/no_extension.bmp"},
        {"/pics/shot_", "/data/pass.kss", "/pics/shot_pass.bmp"},  // a prefix, taken as it is
        {"", "/data/pass.kss", "pass.bmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenshotName(c.imagePath, c.input), c.name) << c.imagePath << " " << c.input;
    }
}

// Each screenshot test starts from a window restarted with temp/pics/ as its picture folder and
// then shown; the capture and visibility checks run on that shown window.
class ScreenshotTest : public ExportCommandsTest {
protected:
    void SetUp() override {
        ExportCommandsTest::SetUp();
        ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("pics")));
        // Restart replaces the window, so it has to happen before show(). The trailing slash
        // matters because ScreenshotName joins IMAGE_PATH and the name without adding a separator.
        UsePictureFolder(TempPath(QStringLiteral("pics/")));
        form->show();
    }

    // Starts the window again with `folder` as IMAGE_PATH in conf.ini.
    void UsePictureFolder(const std::string& folder, const std::string& moreSettings = "") {
        // Settings lines end in CRLF, and `moreSettings` is appended as it is, so it must bring
        // its own line endings.
        Restart("TCP_SERVER=kiss.example.org\r\nTCP_PORT=8001\r\nIMAGE_PATH=" + folder + "\r\n" +
                moreSettings);
    }

    // A converter that writes its arguments, one a line, to converter-args.txt.
    QString RecordingConverter() const {
        const QString script = temp.filePath(QStringLiteral("converter.sh"));
        const std::string args = TempPath(QStringLiteral("converter-args.txt"));
        // The arguments go to a .part file that is then renamed. converter-args.txt therefore
        // appears only once complete, and ConverterArgumentsSeen, which waits for the file to
        // exist, never reads half of it.
        WriteBytes(script.toStdString(), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args +
                                             ".part'\nmv '" + args + ".part' '" + args + "'\n");
        // Without the owner execute bit, the script could not be started as a program.
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        return script;
    }

    // The converter's arguments once it has run; empty when it did not run within 10 s.
    QStringList ConverterArgumentsSeen() const {
        const QString args = temp.filePath(QStringLiteral("converter-args.txt"));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(args) && waited.elapsed() < 10000) {
            // Events are processed while waiting, so the window can see the converter process end
            // and update itself.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return QString::fromStdString(ReadBytes(args.toStdString()))
            .split('\n', Qt::SkipEmptyParts);
    }

    // The status line once it no longer reads `text` (the converter has ended), or after 10 s.
    std::string StatusAfter(const std::string& text) const {
        QElapsedTimer waited;
        waited.start();
        // The status reads "<bitmap> saved" until the converter has ended; this polls, up to 10 s,
        // until it reads something else.
        while (Status() == text && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return Status();
    }

    QImage Capture() const { return form->innerArea()->grab().toImage(); }

    QImage WithoutButtons() const {
        // The buttons are hidden only for this capture and shown again, giving the picture a
        // screenshot should contain where the buttons sit.
        BarsBox()->hide();
        ScreenshotButton()->hide();
        QImage picture = Capture();
        BarsBox()->show();
        ScreenshotButton()->show();
        return picture;
    }

    // Where "B" and "S" sit in the inner area.
    std::vector<QRect> ButtonPlaces() const {
        QWidget* inner = form->innerArea();
        // mapTo gives each button's top-left corner in the inner area's coordinates, which are the
        // pixel coordinates of a grab of that area.
        return {QRect(BarsBox()->mapTo(inner, QPoint(0, 0)), BarsBox()->size()),
                QRect(ScreenshotButton()->mapTo(inner, QPoint(0, 0)), ScreenshotButton()->size())};
    }

    static QImage Part(const QImage& picture, const QRect& place) {
        // Both sides are converted to one pixel format so that a loaded BMP and a widget grab
        // compare by their pixels alone.
        return picture.copy(place).convertToFormat(QImage::Format_RGB32);
    }

    void ExpectButtonsShown() const {
        EXPECT_FALSE(BarsBox()->isHidden());
        EXPECT_FALSE(ScreenshotButton()->isHidden());
    }
};

TEST_F(ScreenshotTest, SavesTheInnerAreaWithoutBAndSThenStartsTheConverter) {
    const std::string input = Load(QStringLiteral("sample.kss"), ReaderKind::KissLog);
    form->SetScreenshotConverter({RecordingConverter()});
    const QImage withButtons = Capture();
    const QImage withoutButtons = WithoutButtons();

    ScreenshotButton()->click();

    const std::string bitmap = TempPath(QStringLiteral("pics/sample.bmp"));
    EXPECT_EQ(StatusAfter(bitmap + " saved"),
              TempPath(QStringLiteral("pics/sample.png")) + " converted and saved");
    EXPECT_EQ(session->CurrentInputPath, input);
    ExpectButtonsShown();
    // The arguments are checked in order, with the bitmap path last. The reported PNG name is the
    // bitmap path with .png in place of .bmp.
    EXPECT_EQ(ConverterArgumentsSeen(), (QStringList{"-out", "png", "-colors", "256", "-quiet",
                                                     "-D", QString::fromStdString(bitmap)}));

    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(bitmap), "BMP"));
    EXPECT_EQ(saved.size(), form->innerArea()->size());
    // At each button's place, the saved picture matches the capture without buttons and differs
    // from the capture with them. This shows that B and S were hidden while the bitmap was taken.
    for (const QRect& place : ButtonPlaces()) {
        SCOPED_TRACE(place.x());
        EXPECT_TRUE(Part(saved, place) == Part(withoutButtons, place));
        EXPECT_FALSE(Part(saved, place) == Part(withButtons, place));
    }
}

TEST_F(ScreenshotTest, WithoutInputAndConverterTheDefaultBitmapStaysWithTheMessage) {
    form->SetScreenshotConverter({QStringLiteral("kx-no-such-converter")});
    QString seenText;
    QString seenTitle;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    // Every 10 ms the timer looks for an active modal QMessageBox, records its text, title and
    // icon, and presses OK. It is started before the click so the box is closed whenever it opens.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);

    ScreenshotButton()->click();

    const std::string bitmap = TempPath(QStringLiteral("pics/kestralix_screenshot.bmp"));
    EXPECT_EQ(StatusAfter(bitmap + " saved"),
              bitmap +
                  " saved; converting it failed: kx-no-such-converter was not found or "
                  "could not be started");
    // The box names nconvert.exe, while the status names the converter that was actually
    // configured.
    EXPECT_EQ(seenText, "nconvert.exe not found");
    EXPECT_EQ(seenTitle, "Error");
    EXPECT_EQ(seenIcon, QMessageBox::Warning);
    EXPECT_EQ(session->CurrentInputPath, "");
    // The bitmap stays on disk at the inner area's full size even though conversion failed.
    EXPECT_EQ(QImage(QString::fromStdString(bitmap)).size(), form->innerArea()->size());
    ExpectButtonsShown();
}

// A stand-in nconvert on PATH: success is reported only for exit code 0, and a failure says
// how the converter ended.
TEST_F(ScreenshotTest, ReportsHowTheConverterEnded) {
    const QByteArray oldPath = qgetenv("PATH");
    const QString bin = temp.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // The temporary bin folder goes first on PATH, so "nconvert" resolves to the script written
    // for each case.
    qputenv("PATH", QFile::encodeName(bin) + ":" + oldPath);
    // With this input path the bitmap is pics/pass.bmp in every case.
    session->CurrentInputPath = TempPath(QStringLiteral("pass.kss"));
    const std::string bitmap = TempPath(QStringLiteral("pics/pass.bmp"));
    const std::string saved = bitmap + " saved";
    const struct {
        const char* script;  // nullptr: no nconvert on PATH
        std::string status;
        // This counts how often the not-found callback runs, which happens in place of the message
        // box.
        int notFoundBoxes;
    } cases[] = {
        {"exit 0", TempPath(QStringLiteral("pics/pass.png")) + " converted and saved", 0},
        {"exit 3", saved + "; converting it failed: nconvert ended with exit code 3", 0},
        {"kill -SEGV $$", saved + "; converting it failed: nconvert crashed", 0},
        {nullptr, saved + "; converting it failed: nconvert was not found or could not be started",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "missing");
        const QString converter = bin + QStringLiteral("/nconvert");
        // Any previous script is removed, so the nullptr case leaves no nconvert in bin.
        QFile::remove(converter);
        if (c.script != nullptr) {
            // "kill -SEGV $$" makes the shell end itself by a signal, which is reported as a crash
            // rather than as an exit code.
            WriteBytes(converter.toStdString(), std::string("#!/bin/sh\n") + c.script + "\n");
            QFile::setPermissions(converter, QFile::permissions(converter) | QFile::ExeOwner);
        }
        int notFoundBoxes = 0;
        form->SetScreenshotConverter(
            {QStringLiteral("nconvert"), [&](QWidget*) { ++notFoundBoxes; }});
        ScreenshotButton()->click();
        // Each case waits until the status moves past "<bitmap> saved" and then compares the final
        // text.
        EXPECT_EQ(StatusAfter(saved), c.status);
        EXPECT_EQ(notFoundBoxes, c.notFoundBoxes);
    }
    qputenv("PATH", oldPath);
}

TEST_F(ScreenshotTest, ABitmapThatCannotBeWrittenIsReportedAndNothingIsConverted) {
    const std::string folder = UnwritableFolder();
    // Restarting replaces the window that SetUp showed, so it is shown again. Because the bitmap
    // cannot be written, the converter never starts and the callback count stays 0.
    UsePictureFolder(folder);
    form->show();
    session->CurrentInputPath = "/data/pass.kss";
    int notFoundReports = 0;
    form->SetScreenshotConverter(
        {QStringLiteral("kx-no-such-converter"), [&](QWidget*) { ++notFoundReports; }});

    ScreenshotButton()->click();

    const std::string prefix = "cannot write " + folder + "pass.bmp: ";
    EXPECT_TRUE(Status().starts_with(prefix)) << Status();
    EXPECT_GT(Status().size(), prefix.size());
    EXPECT_EQ(notFoundReports, 0);
    ExpectButtonsShown();
}

TEST_F(ScreenshotTest, NeverReplacesALoadedFile) {
    // A KISS log that happens to be named like the bitmap, in the screenshot folder.
    const QString input = temp.filePath(QStringLiteral("pics/pass.bmp"));
    ASSERT_TRUE(QFile::copy(CopyOfSample(QStringLiteral("sample.kss")), input));
    form->SetFileChooser(FixedFileChooser({input}));
    Command("MnuOpenKISSFile")->trigger();
    WaitForLoad();
    const std::string before = ReadBytes(input.toStdString());

    ScreenshotButton()->click();

    EXPECT_EQ(Status(), "cannot write " + input.toStdString() + ": it is a loaded input file");
    EXPECT_EQ(ReadBytes(input.toStdString()), before);
    ExpectButtonsShown();
}

TEST_F(ScreenshotTest, AButtonTheSettingsHideStaysHidden) {
    // SCREENSHOT=NO hides S from the start. After SaveScreenshot is called directly, B is shown
    // again but S stays hidden, so each button returns to the state it had before.
    UsePictureFolder(TempPath(QStringLiteral("pics/")), "SCREENSHOT=NO\r\n");
    form->SetScreenshotConverter({QStringLiteral("kx-no-such-converter"), [](QWidget*) {}});
    ASSERT_TRUE(ScreenshotButton()->isHidden());

    SaveScreenshot(*form);

    EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("pics/kestralix_screenshot.bmp"))));
    EXPECT_FALSE(BarsBox()->isHidden());
    EXPECT_TRUE(ScreenshotButton()->isHidden());
}

}  // namespace
}  // namespace kx::test
