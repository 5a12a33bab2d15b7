// Where the programs keep their files: a conf.ini beside the program keeps everything in that
// folder; otherwise the per-user XDG folders and the pictures folder, made when first needed.
// The window and kestralix-decode --live run against temporary XDG folders and a read-only
// program folder; --help and --version answer without a display.

#include "config/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "config/version.h"
#include "config/window_config.h"
#include "program_run.h"
#include "sources/live_frame_handler.h"
#include "test_support.h"
#include "ui/about_box.h"
#include "ui/form1.h"
#include "window_fixture.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using test::Finished;

// 20 s is the limit for each wait on a connection, a frame or a child program.
constexpr int kWaitMs = 20000;

// Sets environment variables for the life of the object and restores them afterwards.
class ScopedEnvironment {
public:
    void Set(const char* name, const std::string& value) {
        // Only the first Set of a name saves the earlier value (empty when unset), so later Sets
        // of the same name cannot overwrite what the destructor restores.
        if (!saved_.contains(name)) saved_[name] = SystemEnvironment(name);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            // Names that were unset before are unset again, not set to an empty string.
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A program folder without conf.ini that nobody may write to, and per-user folders that do not
// exist yet.
class PerUserFoldersTest : public testing::Test {
protected:
    void SetUp() override {
        // The program folder is made read-only (0555). HOME and the XDG folders point inside the
        // temporary directory but are not created.
        fs::create_directories(programFolder);
        ::chmod(programFolder.c_str(), 0555);
        environment.Set("HOME", dir.File("home"));
        environment.Set("XDG_CONFIG_HOME", dir.File("config"));
        environment.Set("XDG_DATA_HOME", dir.File("data"));
    }
    // Write permission is given back so the temporary directory can be removed.
    void TearDown() override { ::chmod(programFolder.c_str(), 0755); }

    // Root may write anyway: the check is that nothing was written.
    void ExpectProgramFolderUntouched() {
        EXPECT_TRUE(fs::is_empty(programFolder)) << programFolder << " was written to";
    }

    test::TempDir dir;
    // `dir` is declared before these members, so it already exists when they call dir.File.
    const std::string programFolder = dir.File("program");
    const std::string liveLogFolder = dir.File("data") + "/kestralix";
    ScopedEnvironment environment;
};

TEST_F(PerUserFoldersTest, WindowReadsUserSettingsLogsAndSavesScreenshotsInUserFolders) {
    test::EnsureApplication();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    fs::create_directories(dir.File("config/kestralix"));
    // The server listens on port 0 and gets a free port, which is then written into the per-user
    // conf.ini.
    test::WriteBytes(
        dir.File("config/kestralix/conf.ini"),
        "TCP_SERVER=127.0.0.1\r\nTCP_PORT=" + std::to_string(server.serverPort()) + "\r\n");

    const AppConfig config = ReadWindowConfig(programFolder);
    EXPECT_EQ(config.ConfigFile, dir.File("config/kestralix/conf.ini"));
    EXPECT_EQ(config.TcpServer, "127.0.0.1");
    // The pictures folder defaults to HOME/Pictures with a trailing slash and, like the live log
    // folder, is not created when the settings are read.
    EXPECT_EQ(config.ImagePath, dir.File("home/Pictures") + "/");
    EXPECT_EQ(config.LiveLogFolder, liveLogFolder);
    EXPECT_EQ(IgnoredSettingsText(config), "");
    EXPECT_FALSE(fs::exists(liveLogFolder)) << "made before it was needed";
    EXPECT_FALSE(fs::exists(dir.File("home/Pictures")));

    Session session;
    Form1 form(session, config);
    test::Find<QAction>(form, "MnuInfo")->trigger();
    // The tooltip of the about box's folders label has to list the settings file, the live log
    // folder and the pictures folder.
    const QString folders = form.aboutBox()->LabelFolders->toolTip();
    EXPECT_TRUE(folders.contains(QString::fromStdString(config.ConfigFile)))
        << folders.toStdString();
    EXPECT_TRUE(folders.contains(QString::fromStdString(liveLogFolder + "/")));
    EXPECT_TRUE(folders.contains(QString::fromStdString(config.ImagePath)));

    // A live telemetry frame goes to the day's log in the per-user data folder.
    auto* client = test::Find<QCheckBox>(form, "Check5");
    // Checking Check5 makes the window connect as a client. The frame is sent only after both the
    // connection and the "Connected" label are seen.
    client->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&server] { return server.hasPendingConnections(); }, kWaitMs));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor(
        [&form] { return test::Find<QLabel>(form, "Label2")->text().startsWith("Connected"); },
        kWaitMs));
    const std::string chunk = test::KissDataFrame(test::ZeroFrame(101));
    peer->write(chunk.data(), static_cast<qint64>(chunk.size()));
    ASSERT_TRUE(QTest::qWaitFor([&session] { return session.Store.RecordCount() == 1; }, kWaitMs));
    const std::string log = DailyLogPath(liveLogFolder, session.Store.At(1).RxTimestamp);
    // The first 30 bytes of the log are skipped, and the rest must be the chunk exactly as sent.
    EXPECT_EQ(test::ReadBytes(log).substr(30), chunk);
    client->setChecked(false);

    // The screenshot goes to the pictures folder, made for it.
    form.SetScreenshotConverter({QStringLiteral("kestralix-no-such-converter"), [](QWidget*) {}});
    test::Find<QPushButton>(form, "Command1")->click();
    EXPECT_TRUE(fs::is_regular_file(dir.File("home/Pictures/kestralix_screenshot.bmp")))
        << form.statusText().toStdString();

    ExpectProgramFolderUntouched();
}

TEST_F(PerUserFoldersTest, ConfIniBesideTheProgramKeepsEverythingThere) {
    ::chmod(programFolder.c_str(), 0755);
    test::WriteBytes(programFolder + "/conf.ini", "TCP_PORT=8001\r\n");
    const AppConfig config = ReadWindowConfig(programFolder);
    EXPECT_EQ(config.ConfigFile, programFolder + "/conf.ini");
    EXPECT_EQ(config.TcpPort, 8001);
    EXPECT_EQ(config.ImagePath, programFolder + "/");
    EXPECT_EQ(config.LiveLogFolder, programFolder);
    EXPECT_FALSE(fs::exists(dir.File("config")));
    EXPECT_FALSE(fs::exists(dir.File("data")));
}

// Serves one telemetry frame with kestralix-kiss-server and receives it with a copy of
// kestralix-decode in `folder`; returns the finished receiver.
Finished ReceiveOneFrame(const test::TempDir& dir, const std::string& folder) {
    const std::string decode = folder + "/kestralix-decode";
    ::chmod(folder.c_str(), 0755);
    // A copy of kestralix-decode is run from `folder`, because where it logs depends on the folder
    // holding the program. The folder is writable for the copy and again after the run.
    fs::copy_file(KX_DECODE_PROGRAM, decode, fs::copy_options::overwrite_existing);
    test::WriteBytes(dir.File("pass.kss"), test::KissDataFrame(test::ZeroFrame(101)));
    QProcess server;
    server.start(KX_KISS_SERVER_PROGRAM, {QString::fromStdString(dir.File("pass.kss")), "--port",
                                          "0", "--interval", "0.01"});
    if (!server.waitForReadyRead(kWaitMs)) return {};
    const auto port =
        QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(server.readLine()));
    ::chmod(folder.c_str(), 0555);
    // The system environment is read at this point, so it carries the HOME and XDG values the
    // fixture has set.
    const Finished finished = test::RunProgram(QString::fromStdString(decode),
                                               {"--live", "127.0.0.1:" + port.captured(1)},
                                               QProcessEnvironment::systemEnvironment(), kWaitMs);
    ::chmod(folder.c_str(), 0755);
    server.kill();
    server.waitForFinished();
    return finished;
}

// Lists only the .kss files directly inside `folder`, without descending into subfolders.
std::vector<std::string> DailyLogs(const std::string& folder) {
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".kss") logs.push_back(entry.path().string());
    }
    return logs;
}

TEST_F(PerUserFoldersTest, DecodeLiveLogsToTheDataFolderUnlessConfIniLiesBeside) {
    test::EnsureApplication();
    const Finished perUser = ReceiveOneFrame(dir, programFolder);
    EXPECT_EQ(perUser.exitCode, 0) << perUser.err;
    // One frame gives exactly one line of output.
    EXPECT_EQ(std::count(perUser.out.begin(), perUser.out.end(), '\n'), 1) << perUser.out;
    ASSERT_TRUE(fs::is_directory(liveLogFolder));
    EXPECT_EQ(DailyLogs(liveLogFolder).size(), 1u);
    EXPECT_EQ(DailyLogs(programFolder).size(), 0u);

    const std::string portable = dir.File("portable");
    fs::create_directories(portable);
    // An empty conf.ini is enough to keep the logs beside the program.
    test::WriteBytes(portable + "/conf.ini", "");
    const Finished beside = ReceiveOneFrame(dir, portable);
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_EQ(DailyLogs(portable).size(), 1u);
    EXPECT_EQ(test::ReadBytes(DailyLogs(portable)[0]).substr(30),
              test::KissDataFrame(test::ZeroFrame(101)));
}

TEST(WindowProgram, HelpAndVersionAnswerWithoutADisplay) {
    test::EnsureApplication();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, --version and --help must still answer, and --help must
    // do so even after a file argument.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    const Finished version = test::RunProgram(KX_WINDOW_PROGRAM, {"--version"}, env, kWaitMs);
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, std::string("kestralix ") + kProgramVersionText + "\n");
    const Finished help = test::RunProgram(KX_WINDOW_PROGRAM, {"data.kss", "--help"}, env, kWaitMs);
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("usage: kestralix [FILE...]\n")) << help.out;
    EXPECT_NE(help.out.find("$XDG_CONFIG_HOME/kestralix/conf.ini"), std::string::npos);
}

}  // namespace
}  // namespace kx
