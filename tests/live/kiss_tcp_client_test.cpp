// The live client against a real KISS server on 127.0.0.1: how the stream is cut into frames,
// what reaches the records, the log and the message list, and the state it shows.

#include "sources/kiss_tcp_client.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>
#include <chrono>
#include <vector>

#include "qt_test_app.h"
#include "sources/connection_state.h"
#include "sources/frame_classifier.h"
#include "sources/kiss_log_reader.h"
#include "sources/live_frame_handler.h"
#include "test_support.h"

namespace kx {
namespace {

using test::KissDataFrame;

constexpr int kWaitMs = 5000;

std::string Telemetry(int marker) {
    std::string frame = test::ZeroFrame(101);
    test::SetFrameBytes(frame, 13, {0, marker});  // Proc Time tells the frames apart
    return frame;
}

std::string MarkedMessage(const std::string& text) {
    std::string frame = test::ZeroFrame(6) + text;
    frame.replace(3, 3, kDigipeaterMarker);
    return frame;
}

class KissTcpClientTest : public testing::Test {
protected:
    void SetUp() override {
        test::TestApplication();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        client.SetServer("127.0.0.1", server.serverPort());
        log.folder = dir.Path().string();
        client.SetFrameHandler(
            [this](std::string_view frame) { HandleLiveFrame(router, log, frame); });
        client.SetReportHandler([this](const std::string& text) { reports.push_back(text); });
    }

    std::string Server() const { return "127.0.0.1:" + std::to_string(server.serverPort()); }

    // Connects the client and returns the server's end of the connection.
    QTcpSocket* Accept() {
        client.Connect();
        if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); }, kWaitMs)) {
            return nullptr;
        }
        QTcpSocket* peer = server.nextPendingConnection();
        if (!WaitForState(kStateConnected)) {
            delete peer;
            return nullptr;
        }
        return peer;
    }

    // One write; the pause lets the client read it before the next one comes.
    static void Send(QTcpSocket* peer, const std::string& bytes) {
        peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
        peer->waitForBytesWritten(kWaitMs);
        QTest::qWait(30);
    }

    bool WaitForState(int code) {
        return QTest::qWaitFor([&] { return client.State() == code; }, kWaitMs);
    }

    QTcpServer server;
    KissTcpClient client;
    test::TempDir dir;
    LiveLogSettings log;
    Session session;
    FrameEvents port;
    FrameRouter router{session, port};
    std::vector<std::string> reports;
};

TEST_F(KissTcpClientTest, HandlesEveryFrameHoweverTheStreamIsCut) {
    const std::string f1 = KissDataFrame(Telemetry(1));
    const std::string f2 = KissDataFrame(Telemetry(2));
    const std::string f3 = KissDataFrame(Telemetry(3));
    std::string withEscapes = Telemetry(4);
    test::SetFrameBytes(withEscapes, 15, {0xC0, 0xDB});
    const std::string escaped = KissDataFrame(withEscapes);
    const std::string message = KissDataFrame(MarkedMessage("QX1AB>CQ"));
    const std::string long105 = KissDataFrame(test::ZeroFrame(105));
    const std::string endless = "\xC0" + std::string(70000, 'x');

    const struct {
        const char* name;
        std::vector<std::string> writes;
        std::vector<std::string> logged;  // the frames that reach the day's log, in order
        std::size_t messages;
    } cases[] = {
        {"one frame per write", {f1, f2, f3}, {f1, f2, f3}, 0},
        {"two frames in one write", {f1 + f2}, {f1, f2}, 0},
        {"a frame split over two writes", {f1.substr(0, 50), f1.substr(50)}, {f1}, 0},
        {"a frame split over three writes",
         {f1.substr(0, 1), f1.substr(1, 60), f1.substr(61)},
         {f1},
         0},
        {"the end of one frame with the next", {f1.substr(0, 70), f1.substr(70) + f2}, {f1, f2}, 0},
        {"escapes inside the frame", {escaped}, {escaped}, 0},
        {"a 105-byte frame is dropped", {long105, message}, {}, 1},
        {"a marked message is listed only", {message}, {}, 1},
        {"more than 64 KiB without a FEND is dropped", {endless, f1}, {f1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session = Session();
        const test::TempDir caseDir;
        log.folder = caseDir.Path().string();

        QTcpSocket* peer = Accept();
        ASSERT_NE(peer, nullptr);
        for (const std::string& write : c.writes) Send(peer, write);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return session.Store.RecordCount() == static_cast<int>(c.logged.size()) &&
                       session.Digipeater.Messages.size() == c.messages;
            },
            kWaitMs));
        QTest::qWait(50);  // nothing more comes
        ASSERT_EQ(session.Store.RecordCount(), static_cast<int>(c.logged.size()));
        EXPECT_EQ(session.Digipeater.Messages.size(), c.messages);

        std::map<std::string, std::string> expected;  // day's file -> its bytes
        for (std::size_t i = 0; i < c.logged.size(); ++i) {
            // The record's time is the text of its timestamp frame: the time and " UTC".
            const std::string& text = session.Store.At(static_cast<int>(i) + 1).RxTimestamp;
            const std::string time = text.substr(0, text.size() - kTimestampZone.size());
            expected[DailyLogPath(log.folder, time)] += TimestampFrame(time) + c.logged[i];
        }
        std::map<std::string, std::string> actual;
        for (const std::string& name : caseDir.Entries()) {
            actual[caseDir.File(name)] = test::ReadBytes(caseDir.File(name));
        }
        EXPECT_EQ(actual, expected);
        client.Close();
        delete peer;
    }
}

TEST_F(KissTcpClientTest, SaysThatTheServerClosedAndShowsClosedUntilSwitchedOff) {
    EXPECT_EQ(client.State(), kStateClosed);
    QTcpSocket* peer = Accept();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(client.State(), kStateConnected);
    EXPECT_EQ(reports, std::vector<std::string>{"connected to " + Server()});

    // A frame sent right before the close is still handled.
    peer->write(QByteArray::fromStdString(KissDataFrame(Telemetry(1))));
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitForState(kStateClosed));
    EXPECT_EQ(session.Store.RecordCount(), 1);
    EXPECT_EQ(reports.back(), "the server " + Server() + " closed the connection");

    // Without reconnecting it stays so.
    QTest::qWait(300);
    EXPECT_EQ(client.State(), kStateClosed);
    EXPECT_FALSE(server.hasPendingConnections());

    client.Close();
    EXPECT_EQ(client.State(), kStateClosed);
    delete peer;
}

TEST_F(KissTcpClientTest, ShowsErrorWhenTheConnectionIsRefused) {
    const std::string where = Server();
    server.close();  // nobody listens on that port now
    client.Connect();
    ASSERT_TRUE(WaitForState(kStateError));
    EXPECT_EQ(reports,
              std::vector<std::string>{"cannot connect to " + where + ": connection refused"});
    QTest::qWait(300);
    EXPECT_EQ(client.State(), kStateError);
    client.Close();
    EXPECT_EQ(client.State(), kStateClosed);
}

TEST_F(KissTcpClientTest, ShowsErrorAtOnceForAServerThatCannotBeReached) {
    const struct {
        std::string host;
        int port;
    } cases[] = {{"", 8001}, {"127.0.0.1", 0}, {"127.0.0.1", -1}, {"127.0.0.1", 70000}};
    for (const auto& c : cases) {
        client.SetServer(c.host, c.port);
        client.Connect();
        EXPECT_EQ(client.State(), kStateError) << c.host << ":" << c.port;
        EXPECT_EQ(reports.back(), "cannot connect to " + c.host + ":" + std::to_string(c.port) +
                                      ": conf.ini names no server (TCP_SERVER) or no valid port "
                                      "(TCP_PORT)");
        QTest::qWait(20);
        EXPECT_EQ(client.State(), kStateError) << c.host << ":" << c.port;
        client.Close();
        EXPECT_EQ(client.State(), kStateClosed);
    }
}

TEST_F(KissTcpClientTest, ConnectingAgainStartsAFreshStream) {
    const std::string f1 = KissDataFrame(Telemetry(1));
    QTcpSocket* first = Accept();
    ASSERT_NE(first, nullptr);
    Send(first, f1.substr(0, 40));  // an unfinished frame
    client.Close();
    QTcpSocket* second = Accept();
    ASSERT_NE(second, nullptr);
    // Without the FEND that opens it, the rest of the old frame is not a frame.
    Send(second, f1.substr(40) + f1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.Store.RecordCount() == 1; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(session.Store.RecordCount(), 1);
    delete first;
    delete second;
}

TEST(ReconnectDelayTest, DoublesFromOneSecondUpToAMinuteAndStartsOverAfterAConnection) {
    ReconnectDelay delay;
    std::vector<long> waits;
    for (int i = 0; i < 9; ++i) waits.push_back(static_cast<long>(delay.Next().count()));
    EXPECT_EQ(waits,
              (std::vector<long>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    delay.Reset();
    EXPECT_EQ(delay.Next().count(), 1000);
}

// With reconnecting on, a server that goes away and comes back on the same port gets the
// client back by itself, the waits growing while it is away; frames flow again afterwards.
TEST_F(KissTcpClientTest, ReconnectsToAServerThatGoesAwayAndComesBack) {
    using std::chrono::milliseconds;
    client.SetReconnect(true, ReconnectDelay(milliseconds(50), milliseconds(200)));
    const quint16 port = server.serverPort();
    const std::string where = Server();
    QTcpSocket* peer = Accept();
    ASSERT_NE(peer, nullptr);

    // The server goes away: its connection and its listening socket.
    server.close();
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() >= 4; },
                                kWaitMs));  // closed, then refused twice
    EXPECT_EQ(reports[1], "the server " + where + " closed the connection; trying again in 1 s");
    EXPECT_EQ(reports[2],
              "cannot connect to " + where + ": connection refused; trying again in 1 s");
    EXPECT_EQ(client.State(), kStateError);
    delete peer;

    // It comes back on the same port.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
    peer = server.nextPendingConnection();
    ASSERT_TRUE(WaitForState(kStateConnected));
    EXPECT_EQ(reports.back(), "connected to " + where);
    Send(peer, KissDataFrame(Telemetry(5)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.Store.RecordCount() == 1; }, kWaitMs));

    // Switching off ends the retries.
    server.close();
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.RetryPending(); }, kWaitMs));
    client.Close();
    EXPECT_FALSE(client.RetryPending());
    QTest::qWait(300);
    EXPECT_EQ(client.State(), kStateClosed);
    delete peer;
}

}  // namespace
}  // namespace kx
