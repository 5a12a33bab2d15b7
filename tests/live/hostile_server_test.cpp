// The live client against a KISS server on 127.0.0.1 that misbehaves: endless garbage, storms
// of FENDs, huge frames, a close or a reset in the middle of a frame, one byte at a time, and
// a burst of 10000 frames. The client must keep every complete frame, hand on nothing larger
// than its bound, and keep the event loop running.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "qt_test_app.h"
#include "sources/connection_state.h"
#include "sources/kiss_fend_splitter.h"
#include "sources/kiss_log_reader.h"
#include "sources/kiss_tcp_client.h"
#include "sources/live_frame_handler.h"
#include "test_support.h"

namespace kx {
namespace {

using test::KissDataFrame;

constexpr int kWaitMs = 10000;
constexpr std::int64_t kStartMillis = 1704067200000;  // 2024-01-01 00:00:00 UTC
constexpr std::size_t kMegabyte = 1024 * 1024;

// A telemetry frame, escaped and between FENDs, that holds `n` and a FEND and FESC of its own.
std::string TelemetryFrame(int n) {
    std::string frame = test::ZeroFrame(101);
    test::SetFrameBytes(frame, 13, {n >> 8, n & 0xFF, 0xC0, 0xDB});
    return KissDataFrame(frame);
}

class HostileServerTest : public testing::Test {
protected:
    void SetUp() override {
        test::TestApplication();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        client.SetServer("127.0.0.1", server.serverPort());
        log.folder = dir.Path().string();
        // Every reading a millisecond later: the frames of a test all fall on one day.
        log.clock = [this] { return UtcMillis{kStartMillis + clockReadings++}; };
        client.SetFrameHandler([this](std::string_view frame) {
            largestFrame = std::max(largestFrame, frame.size());
            ++framesHandled;
            HandleLiveFrame(router, log, frame);
        });
        client.Connect();
        ASSERT_TRUE(QTest::qWaitFor([this] { return server.hasPendingConnections(); }, kWaitMs));
        peer = server.nextPendingConnection();
        ASSERT_TRUE(WaitForState(kStateConnected));
    }

    void TearDown() override { client.Close(); }

    // Writes `bytes` and runs the event loop, so that the client reads, until all are sent.
    void Send(const std::string& bytes) {
        peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesToWrite() == 0; }, kWaitMs));
    }

    // Sends `count` bytes of `pattern` repeated, in 64 KiB writes.
    void SendRepeated(const std::string& pattern, std::size_t count) {
        std::string chunk;
        while (chunk.size() < 64 * 1024) chunk += pattern;
        for (std::size_t sent = 0; sent < count; sent += chunk.size()) Send(chunk);
    }

    bool WaitForState(int code) {
        return QTest::qWaitFor([&] { return client.State() == code; }, kWaitMs);
    }

    bool WaitForRecords(int count) {
        const bool reached =
            QTest::qWaitFor([&] { return session.Store.RecordCount() >= count; }, 60000);
        QTest::qWait(50);  // nothing more comes
        return reached && session.Store.RecordCount() == count;
    }

    // The day's log holds exactly `frames`, in order, each after the timestamp frame of its
    // record; and reading it back gives a record for each.
    void ExpectLogged(const std::vector<std::string>& frames) {
        ASSERT_EQ(session.Store.RecordCount(), static_cast<int>(frames.size()));
        if (frames.empty()) {
            EXPECT_TRUE(dir.Entries().empty());
            return;
        }
        std::string expected;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The record's time is the text of its timestamp frame: the time and " UTC".
            const std::string& text = session.Store.At(static_cast<int>(i) + 1).RxTimestamp;
            expected += TimestampFrame(text.substr(0, text.size() - kTimestampZone.size()));
            expected += frames[i];
        }
        const std::string path = DailyLogPath(log.folder, session.Store.At(1).RxTimestamp);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"2024-01-01_.kss"});
        const std::string logged = test::ReadBytes(path);
        EXPECT_TRUE(logged == expected) << "the day's log differs from the frames sent";

        Session reread;
        FrameEvents quiet;
        FrameRouter rereadRouter{reread, quiet};
        LoadKissLogBytes(rereadRouter, logged);
        ASSERT_EQ(reread.Store.RecordCount(), static_cast<int>(frames.size()));
        for (int i = 1; i <= reread.Store.RecordCount(); ++i) {
            EXPECT_EQ(reread.Store.At(i).RxTimestamp, session.Store.At(i).RxTimestamp) << i;
        }
    }

    QTcpServer server;
    KissTcpClient client;
    QTcpSocket* peer = nullptr;  // the server's end, owned by the server
    test::TempDir dir;
    LiveLogSettings log;
    std::int64_t clockReadings = 0;
    Session session;
    FrameEvents port;
    FrameRouter router{session, port};
    std::size_t largestFrame = 0;
    int framesHandled = 0;
};

TEST_F(HostileServerTest, GarbageWithoutFendIsNeitherKeptNorAllowedToHideTheNextFrame) {
    const std::string f1 = TelemetryFrame(1);
    const std::string f2 = TelemetryFrame(2);
    SendRepeated("garbage\xDB", 4 * kMegabyte);  // before any FEND
    Send(f1);
    Send("\xC0");  // opens a frame that never closes
    SendRepeated("more garbage", 4 * kMegabyte);
    Send(f2);
    ASSERT_TRUE(WaitForRecords(2));
    ExpectLogged({f1, f2});
    EXPECT_LE(largestFrame, kMaxStreamFrame);
    EXPECT_EQ(client.State(), kStateConnected);
}

TEST_F(HostileServerTest, FendStormsCarryNoFrameAndLoseNone) {
    const std::string f1 = TelemetryFrame(1);
    const std::string f2 = TelemetryFrame(2);
    SendRepeated("\xC0", kMegabyte);
    Send(f1);
    SendRepeated("\xC0", kMegabyte);
    SendRepeated(
        "\xC0"
        "A",
        kMegabyte);  // half a million one-byte frames, none of them telemetry
    Send(f2);
    SendRepeated("\xC0", kMegabyte);
    ASSERT_TRUE(WaitForRecords(2));
    ExpectLogged({f1, f2});
    EXPECT_LE(largestFrame, std::size_t{110});
    EXPECT_GT(framesHandled, 500000);
    EXPECT_TRUE(session.Digipeater.Messages.empty());
}

TEST_F(HostileServerTest, MegabyteFramesAreDroppedAndTheFramesAroundThemKept) {
    const std::vector<std::string> telemetry = {TelemetryFrame(1), TelemetryFrame(2),
                                                TelemetryFrame(3)};
    Send(telemetry[0]);
    Send("\xC0");
    SendRepeated(std::string(1, '\0'), kMegabyte);
    Send(telemetry[1]);
    SendRepeated("\xDB\xDC", 2 * kMegabyte);  // a megabyte of escaped FENDs
    Send(telemetry[2]);
    ASSERT_TRUE(WaitForRecords(3));
    ExpectLogged(telemetry);
    EXPECT_LE(largestFrame, kMaxStreamFrame);
}

TEST_F(HostileServerTest, AServerClosingMidFrameLosesOnlyTheUnfinishedFrame) {
    const std::string f1 = TelemetryFrame(1);
    Send(f1 + TelemetryFrame(2).substr(0, 60));
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitForState(kStateClosed));
    ASSERT_TRUE(WaitForRecords(1));
    ExpectLogged({f1});
}

TEST_F(HostileServerTest, ASlowServerSendingOneByteAtATimeLosesNothing) {
    const std::vector<std::string> telemetry = {TelemetryFrame(1), TelemetryFrame(2)};
    std::string message = test::ZeroFrame(6) + "QX1AB>CQ";
    message[4] = '\x1D';
    message[5] = '\x03';
    const std::string stream = telemetry[0] + KissDataFrame(message) + telemetry[1];
    for (char byte : stream) {
        Send(std::string(1, byte));
        QTest::qWait(1);  // the client reads each byte on its own
    }
    ASSERT_TRUE(WaitForRecords(2));
    ExpectLogged(telemetry);
    EXPECT_EQ(session.Digipeater.Messages.size(), 1u);
}

TEST_F(HostileServerTest, ABurstOf10000FramesIsHandledWholeAndTheEventLoopRunsOn) {
    constexpr int kFrames = 10000;
    std::vector<std::string> telemetry;
    std::string burst;
    for (int n = 1; n <= kFrames; ++n) {
        telemetry.push_back(TelemetryFrame(n));
        burst += telemetry.back();
    }

    // A timer stands for the window's own work.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGapMs = 0;  // reported, not asserted
    int ticksAtFirstFrame = -1;
    int ticksAtLastFrame = -1;
    int ticks = 0;
    int framesSinceTick = 0;
    int mostFramesBetweenTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticksAtFirstFrame >= 0 && ticksAtLastFrame < 0) {
            longestGapMs = std::max(longestGapMs, clock.elapsed() - lastTick);
        }
        lastTick = clock.elapsed();
        framesSinceTick = 0;
    });
    timer.start(5);
    client.SetFrameHandler([&](std::string_view frame) {
        if (ticksAtFirstFrame < 0) ticksAtFirstFrame = ticks;
        mostFramesBetweenTicks = std::max(mostFramesBetweenTicks, ++framesSinceTick);
        HandleLiveFrame(router, log, frame);
        if (session.Store.RecordCount() == kFrames) {
            ticksAtLastFrame = ticks;
            longestGapMs = std::max(longestGapMs, clock.elapsed() - lastTick);
        }
    });

    peer->write(burst.data(), static_cast<qint64>(burst.size()));  // one write
    ASSERT_TRUE(WaitForRecords(kFrames));
    ExpectLogged(telemetry);
    EXPECT_GT(ticks, ticksAtLastFrame) << "the event loop does not run on after the burst";
    // The client takes the burst a slice at a time, so the loop runs while it is handled.
    EXPECT_GT(ticksAtLastFrame, ticksAtFirstFrame) << "the event loop waited for the whole burst";
    // How long the loop waited, and how many frames were handled in one go, depend on the
    // machine: reported for the record, not asserted.
    RecordProperty("longest_timer_gap_ms", static_cast<int>(longestGapMs));
    RecordProperty("most_frames_between_ticks", mostFramesBetweenTicks);
    RecordProperty("timer_ticks_during_burst", ticksAtLastFrame - ticksAtFirstFrame);
}

TEST_F(HostileServerTest, AResetConnectionKeepsWhatArrivedAndTheClientCanConnectAgain) {
    const std::string f1 = TelemetryFrame(1);
    Send(f1 + TelemetryFrame(2).substr(0, 60));
    ASSERT_TRUE(WaitForRecords(1));

    // Closing with a zero linger time sends a reset instead of an orderly close.
    const linger resetOnClose{1, 0};
    ASSERT_EQ(::setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                           &resetOnClose, sizeof resetOnClose),
              0);
    peer->abort();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client.State() == kStateClosed || client.State() == kStateError; }, kWaitMs));

    const std::string f3 = TelemetryFrame(3);
    client.Connect();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.hasPendingConnections(); }, kWaitMs));
    peer = server.nextPendingConnection();
    ASSERT_TRUE(WaitForState(kStateConnected));
    Send(f3);
    ASSERT_TRUE(WaitForRecords(2));
    ExpectLogged({f1, f3});
}

}  // namespace
}  // namespace kx
