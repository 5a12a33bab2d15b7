// The live client on the real main window (offscreen): the "TCP client" check box, the state
// label and lamp, and what a received frame does to the view, the log and the lists.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "decode/clock.h"
#include "http_test_server.h"
#include "kiss_log_builder.h"
#include "sources/frame_classifier.h"
#include "sources/kiss_log_reader.h"
#include "sources/live_frame_handler.h"
#include "test_support.h"
#include "ui/alarm_panel.h"
#include "ui/channel_chart.h"
#include "ui/live_panel.h"
#include "ui/network_settings.h"
#include "window_fixture.h"

namespace kx {
namespace {

constexpr int kWaitMs = 5000;

std::string Telemetry(int procTime) {
    std::string frame(101, '\0');
    frame[13] = static_cast<char>(procTime);  // frame bytes 13-14: Proc Time
    return frame;
}

class LiveWindowTest : public test::WindowTest {
protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        UseServer("127.0.0.1", server.serverPort());
    }

    void UseServer(const std::string& host, int port) {
        Restart("TCP_SERVER=" + host + "\r\nTCP_PORT=" + std::to_string(port) + "\r\n");
        form->livePanel().logSettings().folder = temp.path().toStdString();
    }

    // Ticks "TCP client" and returns the server's end of the connection.
    QTcpSocket* TickAndAccept() {
        ClientBox()->setChecked(true);
        if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); }, kWaitMs)) {
            return nullptr;
        }
        QTcpSocket* peer = server.nextPendingConnection();
        if (!QTest::qWaitFor([this] { return ShownAfterTick().startsWith("Connected"); },
                             kWaitMs)) {
            delete peer;
            return nullptr;
        }
        return peer;
    }

    // What the state label shows after the next tick of the refresh timer.
    QString ShownAfterTick() {
        form->livePanel().RefreshStateDisplay();
        return StateText()->text();
    }

    QCheckBox* ClientBox() const { return Find<QCheckBox>("Check5"); }
    QLabel* StateText() const { return Find<QLabel>("Label2"); }
    QTimer* RefreshTimer() const { return Find<QTimer>("Timer1"); }

    QColor Lamp() const { return Find<QFrame>("Shape10")->palette().color(QPalette::Window); }

    QTcpServer server;
};

TEST_F(LiveWindowTest, TickingConnectsAndEachFrameIsShownLoggedAndCounted) {
    AppendSessionLog(*session, form->events(), "earlier lines\r\n");
    form->SelectChannel(0);
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(RefreshTimer()->isActive());
    EXPECT_EQ(Lamp(), QColor(0, 255, 0));

    const std::string wire = test::KissDataFrame(Telemetry(7)) + test::KissDataFrame(Telemetry(9));
    peer->write(wire.data(), static_cast<qint64>(wire.size()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return RecordCount() == 2; }, kWaitMs));

    // The chart is drawn again over all records; the view follows the newest record.
    EXPECT_EQ(Chart()->RowCount(), 2);
    EXPECT_EQ(Chart()->Value(1, 0), 9);
    EXPECT_EQ(ValueBox(0)->text(), "9");
    EXPECT_EQ(RecordCounter()->text(), "#2 / 2");
    const std::string time = session->Store.At(2).RxTimestamp;
    EXPECT_EQ(StatusLine()->text().toStdString(),
              "104 bytes has been added to " + DailyLogPath(temp.path().toStdString(), time));
    // The session log was cleared by the tick and holds the decoder's two lines.
    const QString log = QString::fromLatin1(session->SessionLog);
    EXPECT_EQ(log.count(" | "), 2);
    EXPECT_FALSE(log.contains("earlier"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return SessionLogBox()->toPlainText().count(" | ") == 2; }, kWaitMs));
    delete peer;
}

TEST_F(LiveWindowTest, ANewAlarmJoinsTheAlarmsTabAndShowsInTheStatusLine) {
    QFile limits(temp.filePath("limits.ini"));
    ASSERT_TRUE(limits.open(QIODevice::WriteOnly));
    limits.write("[Battery Volt]\nwarning = 7000..8300\ncritical = 6500..8450\n");
    limits.close();
    Command("MnuReloadLimits")->trigger();
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    std::string wire;
    for (const int battery : {7500, 6400}) {
        std::string frame = Telemetry(1);
        frame[33] = static_cast<char>(battery >> 8);  // frame bytes 34-35: Battery Volt
        frame[34] = static_cast<char>(battery & 0xFF);
        wire += test::KissDataFrame(frame);
    }
    peer->write(wire.data(), static_cast<qint64>(wire.size()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return RecordCount() == 2; }, kWaitMs));

    const std::string time = session->Store.At(2).RxTimestamp;
    EXPECT_EQ(StatusLine()->text().toStdString(),
              "Alarm: Battery Volt 6400 critical (low); 104 bytes has been added to " +
                  DailyLogPath(temp.path().toStdString(), time));
    const auto* list = Find<QTableWidget>("AlarmList");
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text().toStdString(), time);
    EXPECT_EQ(list->item(0, 3)->text(), "critical (low)");
    const auto* tabs = Find<QTabWidget>("SSTab1");
    EXPECT_EQ(tabs->tabText(tabs->count() - 1), "&Alarms (1)");  // the last tab
    EXPECT_EQ(ValueBox(14)->palette().color(QPalette::Base), kCriticalColour);
    delete peer;
}

// Frames from the server, stamped by the real clock a moment apart, form one pass in the
// "Passes" tab.
TEST_F(LiveWindowTest, FramesJoinThePassList) {
    form->show();
    Find<QTabWidget>("SSTab1")->setCurrentWidget(Find<QWidget>("PassList"));
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    const auto* passes = Find<QTableWidget>("PassTable");
    for (const int records : {1, 2}) {
        const std::string wire = test::KissDataFrame(Telemetry(records));
        peer->write(wire.data(), static_cast<qint64>(wire.size()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return RecordCount() == records; }, kWaitMs));
        ASSERT_EQ(passes->rowCount(), 1);
        EXPECT_EQ(passes->item(0, 3)->text(), QString::number(records));
    }
    // The column's head says "(UTC)": the start is the record's time without it.
    EXPECT_EQ(passes->item(0, 1)->text().toStdString() + " UTC", session->Store.At(1).RxTimestamp);
    delete peer;
}

TEST_F(LiveWindowTest, RelayedMessagesReachTheDigipeaterTab) {
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    std::string message(6, '\0');
    message.replace(3, 3, kDigipeaterMarker);
    peer->write(QByteArray::fromStdString(test::KissDataFrame(message + "QX1AB>CQ:hi")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return DigipeaterMessages()->count() == 1; }, kWaitMs));
    EXPECT_TRUE(DigipeaterMessages()->item(0)->text().endsWith("  QX1AB>CQ:hi"));
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_TRUE(QDir(temp.path()).entryList({"*.kss"}).isEmpty());
    delete peer;
}

TEST_F(LiveWindowTest, StateDisplayThroughServerCloseAndSwitchingOff) {
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    peer->disconnectFromHost();
    // The status line says who closed it; the lamp shows the socket closed.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return StatusLine()->text().contains("closed"); }, kWaitMs));
    EXPECT_EQ(
        StatusLine()->text().toStdString(),
        "the server 127.0.0.1:" + std::to_string(server.serverPort()) + " closed the connection");
    EXPECT_EQ(ShownAfterTick(), "Closed");
    EXPECT_EQ(Lamp(), QColor(192, 192, 192));
    // The tick follows the connection: off, and the message saying why stays.
    EXPECT_FALSE(ClientBox()->isChecked());
    EXPECT_TRUE(StatusLine()->text().contains("closed the connection"));

    AppendSessionLog(*session, form->events(), "kept\r\n");
    ClientBox()->setChecked(false);
    EXPECT_EQ(StateText()->text(), "Closed");
    EXPECT_EQ(Lamp(), QColor(192, 192, 192));
    EXPECT_FALSE(RefreshTimer()->isActive());
    EXPECT_TRUE(QString::fromLatin1(session->SessionLog).contains("kept"));
    delete peer;
}

TEST_F(LiveWindowTest, ARefusedOrImpossibleConnectShowsError) {
    const int freePort = server.serverPort();
    server.close();
    const struct {
        std::string host;
        int port;
    } cases[] = {{"127.0.0.1", freePort}, {"", 8001}, {"127.0.0.1", 0}};
    for (const auto& c : cases) {
        UseServer(c.host, c.port);
        ClientBox()->setChecked(true);
        EXPECT_TRUE(QTest::qWaitFor([this] { return ShownAfterTick() == "Error"; }, kWaitMs))
            << c.host << ":" << c.port;
        EXPECT_EQ(Lamp(), QColor(255, 0, 0));
        // The reason and the server are in the status line.
        EXPECT_TRUE(StatusLine()->text().startsWith(QString::fromStdString(
            "cannot connect to " + c.host + ":" + std::to_string(c.port) + ": ")))
            << StatusLine()->text().toStdString();
        EXPECT_FALSE(ClientBox()->isChecked());  // the tick follows the connection
        ClientBox()->setChecked(true);
        ClientBox()->setChecked(false);
        EXPECT_EQ(StateText()->text(), "Closed");
    }
}

// TCP_RECONNECT=YES: a server that goes away and comes back gets the window back by itself
// until "TCP client" is unticked.
TEST_F(LiveWindowTest, ReconnectsWithTcpReconnectUntilUnticked) {
    const quint16 port = server.serverPort();
    const std::string where = "127.0.0.1:" + std::to_string(port);
    Restart("TCP_SERVER=127.0.0.1\r\nTCP_PORT=" + std::to_string(port) +
            "\r\nTCP_RECONNECT=YES\r\n");
    form->livePanel().logSettings().folder = temp.path().toStdString();
    form->livePanel().SetReconnectDelay(
        ReconnectDelay(std::chrono::milliseconds(50), std::chrono::milliseconds(200)));
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);

    server.close();
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return StatusLine()->text().contains("connection refused; trying again"); },
        kWaitMs));
    EXPECT_EQ(ShownAfterTick(), "Error");
    delete peer;

    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
    peer = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownAfterTick().startsWith("Connected"); }, kWaitMs));
    EXPECT_EQ(StatusLine()->text().toStdString(), "connected to " + where);
    const std::string frame = test::KissDataFrame(Telemetry(3));
    peer->write(frame.data(), static_cast<qint64>(frame.size()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return RecordCount() == 1; }, kWaitMs));

    server.close();
    peer->disconnectFromHost();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->livePanel().client().RetryPending(); }, kWaitMs));
    ClientBox()->setChecked(false);
    EXPECT_FALSE(form->livePanel().client().RetryPending());
    EXPECT_EQ(StateText()->text(), "Closed");
    delete peer;
}

TEST_F(LiveWindowTest, Timer1ShowsTheStateAboutOnceASecond) {
    EXPECT_TRUE(RefreshTimer()->isActive()) << "runs from start-up";
    EXPECT_EQ(RefreshTimer()->interval(), 1000);
    EXPECT_TRUE(QTest::qWaitFor([this] { return StateText()->text() == "Closed"; }, 3000));
}

// A named pipe chosen as a KISS log: the load stays in progress until the test closes the
// pipe, so the test decides what happens during the load.
class LoadPipe {
public:
    explicit LoadPipe(const QString& path) : path_(QFile::encodeName(path).toStdString()) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    ~LoadPipe() { Close(); }
    LoadPipe(const LoadPipe&) = delete;
    LoadPipe& operator=(const LoadPipe&) = delete;

    // Waits until the load has opened the pipe.
    void Open() { fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC); }
    void Write(const std::string& bytes) {
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The end of the file: the load goes on with it.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_ = -1;
};

constexpr char kFileTime[] = "2023-04-01 08:15:30.125";

// Frames tagged `first` to `last`, after a timestamp frame.
std::string FileFrames(int first, int last) {
    std::string frames = TimestampFrame(kFileTime);
    for (int tag = first; tag <= last; ++tag) frames += test::KissDataFrame(Telemetry(tag));
    return frames;
}

// The bytes of the day's logs in `folder`.
std::uintmax_t LoggedBytes(const QString& folder) {
    std::uintmax_t bytes = 0;
    for (const QFileInfo& log : QDir(folder).entryInfoList({"*_.kss"}, QDir::Files)) {
        bytes += static_cast<std::uintmax_t>(log.size());
    }
    return bytes;
}

// Frames that arrive while a load runs are logged as they come, and decoded after the load's
// records, in the order they came, with the times they came at.
TEST_F(LiveWindowTest, FramesReceivedDuringALoadFollowItsRecordsInTheirOrder) {
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    const QString path = temp.filePath("night.kss");
    LoadPipe pipe(path);
    form->SetFileChooser(FixedFileChooser({path}));
    Command("MnuOpenKISSFile")->trigger();
    pipe.Open();
    pipe.Write(FileFrames(1, 3));

    const std::string wire =
        test::KissDataFrame(Telemetry(98)) + test::KissDataFrame(Telemetry(99));
    peer->write(wire.data(), static_cast<qint64>(wire.size()));
    constexpr std::uintmax_t kLoggedPerFrame = 30 + 104;  // timestamp frame, frame as received
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return LoggedBytes(temp.path()) == 2 * kLoggedPerFrame; }, kWaitMs));
    EXPECT_TRUE(form->LoadRunning());
    EXPECT_EQ(RecordCount(), 0);  // the window's session holds no records while a load runs
    EXPECT_TRUE(StatusLine()->text().startsWith("104 bytes has been added to "));

    pipe.Write(test::KissDataFrame(Telemetry(4)) + test::KissDataFrame(Telemetry(5)));
    pipe.Close();
    test::WaitForLoad(*form);
    ASSERT_EQ(RecordCount(), 7);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(session->Store.At(n).ChannelValues[0], n);
        EXPECT_EQ(session->Store.At(n).RxTimestamp, std::string(kFileTime) + " UTC");
    }
    const TelemetryRecord& first = session->Store.At(6);
    const TelemetryRecord& second = session->Store.At(7);
    EXPECT_EQ(first.ChannelValues[0], 98);
    EXPECT_EQ(second.ChannelValues[0], 99);
    EXPECT_LE(first.RxTimestamp, second.RxTimestamp);
    // Each with the time the day's log gave it when it came.
    const std::string logged =
        test::ReadBytes(DailyLogPath(temp.path().toStdString(), first.RxTimestamp));
    // A live record's time is the text of its timestamp frame: the time and " UTC".
    for (const TelemetryRecord* record : {&first, &second}) {
        const std::string& text = record->RxTimestamp;
        EXPECT_NE(logged.find(TimestampFrame(text.substr(0, text.size() - kTimestampZone.size()))),
                  std::string::npos);
    }
    // Shown as live frames are: charted, and the session log's last lines.
    EXPECT_EQ(Chart()->RowCount(), 7);
    form->SelectChannel(0);
    EXPECT_EQ(Chart()->Value(6, 0), 99);
    const std::vector<std::string> lines = test::LogLines(session->SessionLog);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].starts_with(first.RxTimestamp + " | "));
    EXPECT_TRUE(lines.back().starts_with(second.RxTimestamp + " | "));
    delete peer;
}

// While a load waits for its file, the window's timers fire and a click on a channel charts it.
TEST_F(LiveWindowTest, TheWindowAnswersWhileALoadRuns) {
    form->show();
    const QString path = temp.filePath("night.kss");
    LoadPipe pipe(path);
    form->SetFileChooser(FixedFileChooser({path}));
    Command("MnuOpenKISSFile")->trigger();
    pipe.Open();
    pipe.Write(FileFrames(1, 2));

    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, kWaitMs));
    QTest::mouseClick(ChannelButton(5), Qt::LeftButton);
    EXPECT_TRUE(ChannelButton(5)->isChecked());
    EXPECT_TRUE(ChartFrame()->title().startsWith(ChannelButton(5)->text()));
    EXPECT_EQ(RecordCounter()->text(), QString::fromUtf8("loading\u2026"));
    EXPECT_TRUE(form->LoadRunning());

    pipe.Close();
    test::WaitForLoad(*form);
    EXPECT_EQ(RecordCount(), 2);
    EXPECT_EQ(RecordCounter()->text(), "#1 / 2");
}

// Escape (File > Cancel Load) stops a load: the records read before stay, the files after are
// not begun.
TEST_F(LiveWindowTest, EscapeCancelsALoad) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const QString path = temp.filePath("a_night.kss");
    const QString after = temp.filePath("b_day.kss");
    test::WriteBytes(after.toStdString(), FileFrames(7, 8));
    LoadPipe pipe(path);
    form->SetFileChooser(FixedFileChooser({after, path}));
    EXPECT_FALSE(Command("MnuCancelLoad")->isEnabled());
    Command("MnuOpenKISSFile")->trigger();
    pipe.Open();
    EXPECT_TRUE(Command("MnuCancelLoad")->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    pipe.Write(FileFrames(1, 3));
    pipe.Close();
    test::WaitForLoad(*form);
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_EQ(session->CurrentInputPath, path.toStdString());
    EXPECT_EQ(StatusLine()->text(), "load cancelled: 0 records read");
    EXPECT_TRUE(Command("MnuOpenKISSFile")->isEnabled());
    EXPECT_FALSE(Command("MnuCancelLoad")->isEnabled());

    // Without a load, Escape does nothing; the next load reads both files.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    pipe.Close();
    QFile::remove(path);
    test::WriteBytes(path.toStdString(), FileFrames(1, 3));
    Command("MnuOpenKISSFile")->trigger();
    test::WaitForLoad(*form);
    EXPECT_EQ(RecordCount(), 5);
}

// The settings of forwarding: what is missing or wrong is said at start, and nothing is sent.
TEST_F(LiveWindowTest, ForwardSettingsThatCannotBeUsedAreSaid) {
    const std::string station = "NORAD=99999\r\nCALLSIGN=N0CALL\r\nLAT=48.85\r\nLON=2.35\r\n";
    struct Case {
        std::string confIni;
        std::string said;  // empty: forwarding is set up
    };
    const Case cases[] = {
        {"FORWARD_URL=http://127.0.0.1:9/\r\n" + station, ""},
        {"FORWARD_URL=http://127.0.0.1:9/\r\nNORAD=99999\r\nLAT=48.85\r\nLON=2.35\r\n",
         "conf.ini: FORWARD_URL needs NORAD, CALLSIGN, LAT and LON; frames are not forwarded"},
        {"FORWARD_URL=ftp://127.0.0.1/\r\n" + station,
         "conf.ini: FORWARD_URL is not an http:// or https:// URL; frames are not forwarded"},
        {"SATNOGS_DB_URL=db.satnogs.org\r\n",
         "conf.ini: SATNOGS_DB_URL is not an http:// or https:// URL"},
        {station, ""},  // no forward URL: nothing to say
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confIni);
        Restart(c.confIni);
        const AppConfig config = ParseAppConfig(c.confIni, "/p");
        EXPECT_EQ(StatusLine()->text().toStdString(), c.said);
        EXPECT_EQ(ForwardSettingsOf(config).has_value(),
                  c.said.empty() && !config.ForwardUrl.empty());
    }
    const auto settings = ForwardSettingsOf(ParseAppConfig(cases[0].confIni, "/p"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->station.norad, 99999);
    EXPECT_EQ(settings->station.callsign, "N0CALL");
    EXPECT_EQ(settings->station.latitude, 48.85);
    EXPECT_EQ(settings->station.longitude, 2.35);
}

class LiveForwardTest : public LiveWindowTest {
protected:
    // The window's settings: the KISS server and the SiDS server `sids`.
    void UseSids(const test::HttpTestServer& sids) {
        Restart("TCP_SERVER=127.0.0.1\r\nTCP_PORT=" + std::to_string(server.serverPort()) +
                "\r\nFORWARD_URL=" + sids.Url("/telemetry/") +
                "\r\nNORAD=99999\r\nCALLSIGN=N0CALL\r\nLAT=-33.86\r\nLON=151.21\r\n");
        form->livePanel().logSettings().folder = temp.path().toStdString();
    }
};

// Each frame that comes in is posted as it arrives, telemetry and relayed messages alike,
// with the fields SiDS servers read; unticking says what became of them.
TEST_F(LiveForwardTest, EachFrameIsPostedToTheSidsServerOfTheSettings) {
    test::HttpTestServer sids([](const test::HttpTestRequest&) {
        return test::HttpTestResponse{201, {}, ""};
    });
    UseSids(sids);
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    std::string message(6, '\0');
    message.replace(3, 3, kDigipeaterMarker);
    message += "QX1AB>CQ:hi";
    const std::string wire = test::KissDataFrame(Telemetry(7)) + test::KissDataFrame(message);
    peer->write(wire.data(), static_cast<qint64>(wire.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sids.Requests().size() == 2; }, kWaitMs));
    const auto requests = sids.Requests();
    const auto telemetry = test::FormFields(requests[0].body);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/telemetry/");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(telemetry.at("noradID"), "99999");
    EXPECT_EQ(telemetry.at("source"), "N0CALL");
    EXPECT_EQ(telemetry.at("frame"),
              "00000000000000000000000000"
              "07" +
                  std::string(174, '0'));
    EXPECT_EQ(telemetry.at("locator"), "longLat");
    EXPECT_EQ(telemetry.at("latitude"), "33.86000S");
    EXPECT_EQ(telemetry.at("longitude"), "151.21000E");
    EXPECT_TRUE(telemetry.at("version").starts_with("kestralix ")) << telemetry.at("version");
    // The record's reception time, to the millisecond.
    const auto rx = TimeTextUnixMillis(session->Store.At(1).RxTimestamp);
    ASSERT_TRUE(rx);
    std::string iso = ReceptionTextInForm(*rx, {.millis = true, .tSeparator = true});
    EXPECT_EQ(telemetry.at("timestamp"), iso + "Z");
    const auto relayed = test::FormFields(requests[1].body);
    EXPECT_EQ(relayed.at("frame").size(), 2 * message.size());
    EXPECT_TRUE(relayed.at("frame").ends_with("3A6869"));  // ":hi"
    EXPECT_EQ(DigipeaterMessages()->count(), 1);

    ClientBox()->setChecked(false);
    const std::string done =
        "2 frames forwarded to SiDS " + sids.Url("/telemetry/") + ", 0 not forwarded";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return StatusLine()->text().toStdString() == done; }, kWaitMs))
        << StatusLine()->text().toStdString();
    delete peer;
}

// A server that takes nothing holds up neither reception nor the window: unticking returns at
// once, the queue gets a few seconds, and the status line then counts what was not forwarded.
TEST_F(LiveForwardTest, ABusyServerHoldsUpNothingAndTheFramesNotForwardedAreCounted) {
    test::HttpTestServer sids([](const test::HttpTestRequest&) {
        return test::HttpTestResponse{503, {}, "busy"};
    });
    UseSids(sids);
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    const std::string wire = test::KissDataFrame(Telemetry(7)) + test::KissDataFrame(Telemetry(9));
    peer->write(wire.data(), static_cast<qint64>(wire.size()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return RecordCount() == 2 && !sids.Requests().empty(); }, kWaitMs));
    // The server's answer is said, while frames go on being shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return StatusLine()->text().contains("503"); }, kWaitMs))
        << StatusLine()->text().toStdString();
    ClientBox()->setChecked(false);
    EXPECT_TRUE(StatusLine()->text().startsWith("TCP client off"));  // not waiting for the server
    const std::string done = "0 frames forwarded to SiDS " + sids.Url("/telemetry/") +
                             ", 2 not forwarded (0 refused, 2 not taken by the server in time)";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return StatusLine()->text().toStdString() == done; }, 3 * kWaitMs))
        << StatusLine()->text().toStdString();
    delete peer;
}

// Closing the window gives the queue a few seconds at most, then says on standard error what
// was not forwarded.
TEST_F(LiveForwardTest, ClosingTheWindowSaysWhatWasNotForwarded) {
    test::HttpTestServer sids([](const test::HttpTestRequest&) {
        return test::HttpTestResponse{503, {}, "busy"};
    });
    UseSids(sids);
    QTcpSocket* peer = TickAndAccept();
    ASSERT_NE(peer, nullptr);
    const std::string wire = test::KissDataFrame(Telemetry(7));
    peer->write(wire.data(), static_cast<qint64>(wire.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sids.Requests().empty(); }, kWaitMs));
    static QStringList said;
    said.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { said << text; });
    form.reset();
    qInstallMessageHandler(before);
    EXPECT_TRUE(said.contains(
        QString::fromStdString("0 frames forwarded to SiDS " + sids.Url("/telemetry/") +
                               ", 1 not forwarded (0 refused, 1 not taken by the server in time)")))
        << said.join('\n').toStdString();
    delete peer;
}

}  // namespace
}  // namespace kx
