// The live client on the real main window (offscreen): the "TCP client" check box, the state
// label and lamp, and what a received frame does to the view, the log and the lists.

#include <QCheckBox>
#include <QDir>
#include <QFile>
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

#include "kiss_log_builder.h"
#include "sources/frame_classifier.h"
#include "sources/kiss_log_reader.h"
#include "sources/live_frame_handler.h"
#include "ui/alarm_panel.h"
#include "ui/channel_chart.h"
#include "ui/live_panel.h"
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
    EXPECT_EQ(passes->item(0, 1)->text().toStdString(), session->Store.At(1).RxTimestamp);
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

}  // namespace
}  // namespace kx
