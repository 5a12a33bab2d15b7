// The built programs end to end: kestralix-kiss-server serving KISS logs, and
// kestralix-decode --live receiving from it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <regex>

#include "decode/number_text.h"
#include "export/csv_export.h"
#include "program_run.h"
#include "qt_test_app.h"
#include "sources/frame_classifier.h"
#include "sources/kiss_log_reader.h"
#include "sources/live_frame_handler.h"
#include "test_support.h"

namespace kx {
namespace {

using test::Finished;
using test::KissDataFrame;

constexpr int kWaitMs = 20000;

// Builds an unescaped 101-byte telemetry frame: zeros, with bytes 13 to 16 set to 0, `marker`,
// 0xC0 and 0xDB, so the frame carries a FEND and a FESC of its own that KissDataFrame must escape.
// `marker` must fit in one byte.
std::string Telemetry(int marker) {
    std::string frame = test::ZeroFrame(101);
    test::SetFrameBytes(frame, 13, {0, marker, 0xC0, 0xDB});  // escapes on the wire too
    return frame;
}

// The frame is three zero bytes, then kDigipeaterMarker in place of bytes 3 to 5, then `text`;
// replace takes the marker at whatever length it has, so "AB>CD" always starts right after it.
std::string MarkedMessage(const std::string& text) {
    std::string frame = test::ZeroFrame(6) + text;
    frame.replace(3, 3, kDigipeaterMarker);
    return frame;
}

// QProcess takes its arguments as a QStringList, and the tests build them as std::string.
QStringList Arguments(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args) list << QString::fromStdString(arg);
    return list;
}

// Runs `program` to the end with the unchanged system environment and waits at most kWaitMs for
// it.
Finished RunProgram(const char* program, const std::vector<std::string>& args) {
    return test::RunProgram(program, Arguments(args), QProcessEnvironment::systemEnvironment(),
                            kWaitMs);
}

// A port on 127.0.0.1 that nobody listens on.
int FreePort() {
    // Listening on port 0 lets the system choose a free port; the probe stops listening when it is
    // destroyed on return, so the port has no listener afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class LiveProgramsTest : public testing::Test {
protected:
    // The Qt application must exist before any QProcess or socket a test creates.
    void SetUp() override { test::TestApplication(); }
    void TearDown() override {
        // Kills the replay server whether or not the test started it, so no server outlives its
        // test.
        server.kill();
        server.waitForFinished();
    }

    // Starts the replay server and returns the port it reports, or 0.
    int StartServer(const std::vector<std::string>& args) {
        std::vector<std::string> all = args;
        // With "--port 0" the server chooses its own port, and the only way to learn it is the
        // line it prints.
        all.insert(all.end(), {"--port", "0"});
        server.start(KX_KISS_SERVER_PROGRAM, Arguments(all));
        // A server that prints nothing within kWaitMs yields 0, which every caller asserts
        // against.
        if (!server.waitForReadyRead(kWaitMs)) return 0;
        const QString line = QString::fromUtf8(server.readLine());
        const auto match = QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(line);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }

    std::string Server(int port) { return "127.0.0.1:" + std::to_string(port); }

    test::TempDir dir;
    QProcess server;
};

// Only data frames are sent: the timestamp frame and the trailing "tail" of one.kss never reach
// the wire, while "AB" and "CD", which share their middle FEND in two.kss, each go out between a
// FEND pair of their own, hence the doubled 0xC0 in the expected bytes.
TEST_F(LiveProgramsTest, ServerSendsTheDataFramesOfItsFilesInOrder) {
    const std::string a = KissDataFrame(Telemetry(1));
    const std::string b = KissDataFrame(MarkedMessage("AB>CD"));
    test::WriteBytes(dir.File("one.kss"), TimestampFrame("2023-01-02 03:04:05.678") + a + "tail");
    // Neighbours sharing a FEND are sent each between its own.
    test::WriteBytes(dir.File("two.kss"),
                     "\xC0"
                     "AB\xC0"
                     "CD\xC0" +
                         b);
    const int port = StartServer({dir.File("one.kss"), dir.File("two.kss"), "--interval", "0.01"});
    ASSERT_NE(port, 0);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    QByteArray received;
    // The server ends the connection after its last file because it runs without --loop; the loop
    // reads until then, and the last readAll collects bytes that arrived with the disconnect.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWaitMs)) {
        received += socket.readAll();
    }
    received += socket.readAll();
    EXPECT_EQ(received.toStdString(), a +
                                          "\xC0"
                                          "AB\xC0\xC0"
                                          "CD\xC0" +
                                          b);
}

// Of the four data frames, only the two 101-byte telemetry frames give CSV lines and log entries;
// the relayed message goes to standard error, and the 105-byte zero frame appears in neither
// output nor log.
TEST_F(LiveProgramsTest, DecodeLiveLogsEachFrameThenPrintsItsCsvLine) {
    const std::string t1 = Telemetry(1);
    const std::string t2 = Telemetry(2);
    test::WriteBytes(dir.File("pass.kss"),
                     TimestampFrame("2023-01-02 03:04:05.678") + KissDataFrame(t1) +
                         KissDataFrame(MarkedMessage("QX1AB>CQ:hi")) +
                         KissDataFrame(test::ZeroFrame(105)) + KissDataFrame(t2));
    const int port = StartServer({dir.File("pass.kss"), "--interval", "0.02"});
    ASSERT_NE(port, 0);
    // The log folder has to exist beforehand, since decode fails on a missing one.
    std::filesystem::create_directory(dir.File("logs"));

    // Without --for the run ends when the server closes after its single pass, and that counts as
    // success.
    const Finished run =
        RunProgram(KX_DECODE_PROGRAM, {"--live", Server(port), "--log-dir", dir.File("logs")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // One CSV export line per telemetry frame, each with its reception time as the log has it.
    const std::regex line(
        "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) UTC(;[^;\r\n]*){52};\r\n");
    std::vector<std::string> times;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line);
         it != std::sregex_iterator(); ++it) {
        times.push_back((*it)[1]);
    }
    ASSERT_EQ(times.size(), 2u) << run.out;
    std::string expectedOut;
    std::map<std::string, std::string> expectedLogs;
    const std::string* frames[] = {&t1, &t2};
    // Each expected line is the frame decoded alone in a fresh session stamped with the printed
    // time, and its log is the DailyLogPath of that time, so a run across midnight expects two
    // files.
    for (std::size_t i = 0; i < 2; ++i) {
        Session session;
        FrameEvents port;
        test::Decode(session, port, *frames[i], times[i] + " UTC");
        expectedOut += CsvRecordLine(session.Store.At(1), ".");
        expectedLogs[DailyLogPath(dir.File("logs"), times[i])] +=
            TimestampFrame(times[i]) + KissDataFrame(*frames[i]);
    }
    EXPECT_EQ(run.out, expectedOut);

    std::map<std::string, std::string> logs;
    // The logs are compared as a map from path to bytes, so an extra file in the folder fails the
    // test just as a wrong byte does.
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("logs"))) {
        logs[entry.path().string()] = test::ReadBytes(entry.path().string());
    }
    EXPECT_EQ(logs, expectedLogs);

    // The relayed message as the message list shows it.
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  QX1AB>CQ:hi\n")))
        << run.err;
}

TEST_F(LiveProgramsTest, DecodeLiveEndsAfterTheGivenSeconds) {
    test::WriteBytes(dir.File("pass.kss"), KissDataFrame(Telemetry(1)));
    // With --loop the server never ends the connection, so only "--for 1" can end the run; 20
    // frames a second give about 20 lines, and 5 leave room for a slow start.
    const int port = StartServer({dir.File("pass.kss"), "--interval", "0.05", "--loop"});
    ASSERT_NE(port, 0);
    const Finished run = RunProgram(
        KX_DECODE_PROGRAM, {"--live", Server(port), "--for", "1", "--log-dir", dir.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GE(std::count(run.out.begin(), run.out.end(), '\n'), 5) << run.out;
}

TEST_F(LiveProgramsTest, DecodeLiveFailsWhenTheServerGoesAwayOrCannotBeReached) {
    test::WriteBytes(dir.File("pass.kss"), KissDataFrame(Telemetry(1)));
    const int port = StartServer({dir.File("pass.kss"), "--interval", "0.01"});
    ASSERT_NE(port, 0);

    // The server sends its one frame and closes long before 60 s pass; decode must print that
    // frame's line and still exit with 1.
    const Finished early = RunProgram(
        KX_DECODE_PROGRAM, {"--live", Server(port), "--for", "60", "--log-dir", dir.Path()});
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_NE(early.err.find("closed the connection before 60 s"), std::string::npos) << early.err;
    EXPECT_EQ(std::count(early.out.begin(), early.out.end(), '\n'), 1) << "the frame before it";

    const Finished refused =
        RunProgram(KX_DECODE_PROGRAM, {"--live", Server(FreePort()), "--log-dir", dir.Path()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot connect to 127.0.0.1:"), std::string::npos) << refused.err;

    const Finished noFolder =
        RunProgram(KX_DECODE_PROGRAM, {"--live", Server(port), "--log-dir", dir.File("missing")});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("does not exist"), std::string::npos) << noFolder.err;
}

// --reconnect against a server on 127.0.0.1 that is not there yet, then goes away and comes
// back: the command keeps trying (1 s after each failure) and receives from every connection.
// Each step waits for the one before it, not for a time: the run's 10 s leave about four
// times what the steps take, for a loaded machine.
TEST_F(LiveProgramsTest, DecodeLiveReconnectsUntilItsTimeIsOver) {
    // Nobody listens on `port` until serveOnce does, so decode's first attempt is refused and it
    // waits to try again.
    const int port = FreePort();
    QProcess decode;
    decode.start(KX_DECODE_PROGRAM, Arguments({"--live", Server(port), "--reconnect", "--for", "10",
                                               "--log-dir", dir.Path()}));
    ASSERT_TRUE(decode.waitForStarted(kWaitMs));
    std::string err;
    // Waits until standard error holds `text`.
    const auto reported = [&](const std::string& text) {
        return QTest::qWaitFor(
            [&] {
                err += decode.readAllStandardError().toStdString();
                return err.find(text) != std::string::npos;
            },
            kWaitMs);
    };

    QTcpServer listener;
    // One connection: accepted, one frame sent, then the server goes away entirely.
    const auto serveOnce = [&](int marker, bool goAway) {
        // The same port is listened on again after the first serveOnce closed it, so decode
        // reconnects to the address it was given.
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, static_cast<quint16>(port)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, kWaitMs));
        QTcpSocket* peer = listener.nextPendingConnection();
        ASSERT_NE(peer, nullptr);
        const std::string frame = KissDataFrame(Telemetry(marker));
        peer->write(frame.data(), static_cast<qint64>(frame.size()));
        peer->waitForBytesWritten(kWaitMs);
        if (goAway) {
            // Waits until decode has output to read, so the frame is handled before the server
            // goes away.
            ASSERT_TRUE(QTest::qWaitFor([&] { return decode.bytesAvailable() > 0; }, kWaitMs));
            listener.close();
            peer->disconnectFromHost();
            EXPECT_TRUE(reported("closed the connection"));
        }
    };
    EXPECT_TRUE(reported("cannot connect to"));  // the first attempt is refused
    serveOnce(1, true);
    // The second connection stays open, and decode ends only when its 10 s are over.
    serveOnce(2, false);

    ASSERT_TRUE(decode.waitForFinished(kWaitMs));
    EXPECT_EQ(decode.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(decode.exitCode(), 0);
    const std::string out = decode.readAllStandardOutput().toStdString();
    err += decode.readAllStandardError().toStdString();
    // One line per connection: the frame of the first connection and that of the second.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    const std::string server = Server(port);
    for (const std::string& line :
         {"cannot connect to " + server + ": Connection refused; trying again in 1 s",
          "connected to " + server,
          "the server " + server + " closed the connection; trying again in 1 s"}) {
        EXPECT_NE(err.find("kestralix-decode: " + line + "\n"), std::string::npos) << line << "\n"
                                                                                   << err;
    }
}

// Exit code 2 marks a bad command line: a missing or malformed address, port 0 or 65536, a --for
// that is not a number of seconds, a file with --live, no file for the server, port 70000,
// interval 0. Exit code 1 marks a file that is missing or holds no data frame. Each case must say
// something on standard error.
TEST_F(LiveProgramsTest, UsageErrors) {
    const std::string file = dir.File("pass.kss");
    // A single frame between FENDs, the timestamp text with no data frame after it, which the
    // server refuses with exit code 1.
    test::WriteBytes(file,
                     "\xC0\x09"
                     "2023-01-02 03:04:05.678 UTC\xC0");  // no data frame
    const struct {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {KX_DECODE_PROGRAM, {"--live"}, 2},
        {KX_DECODE_PROGRAM, {"--live", "localhost"}, 2},
        {KX_DECODE_PROGRAM, {"--live", "localhost:0"}, 2},
        {KX_DECODE_PROGRAM, {"--live", "localhost:65536"}, 2},
        {KX_DECODE_PROGRAM, {"--live", "localhost:8001", "--for", "soon"}, 2},
        {KX_DECODE_PROGRAM, {"--live", "localhost:8001", "--for", "-1"}, 2},
        {KX_DECODE_PROGRAM, {"--live", "localhost:8001", "pass.kss"}, 2},
        {KX_KISS_SERVER_PROGRAM, {}, 2},
        {KX_KISS_SERVER_PROGRAM, {file, "--port", "70000"}, 2},
        {KX_KISS_SERVER_PROGRAM, {file, "--interval", "0"}, 2},
        {KX_KISS_SERVER_PROGRAM, {dir.File("missing.kss")}, 1},
        {KX_KISS_SERVER_PROGRAM, {file}, 1},
    };
    for (const auto& c : cases) {
        const Finished run = RunProgram(c.program, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode)
            << c.program << " " << Arguments(c.args).join(' ').toStdString();
        EXPECT_FALSE(run.err.empty());
    }
    // A file that cannot be read is named with the system's reason.
    EXPECT_EQ(RunProgram(KX_KISS_SERVER_PROGRAM, {dir.File("missing.kss")}).err,
              "kestralix-kiss-server: cannot read " + dir.File("missing.kss") +
                  ": No such file or directory\n");
}

TEST_F(LiveProgramsTest, ServerStaysQuietAfterClientsLeave) {
    test::WriteBytes(dir.File("one.kss"), KissDataFrame(Telemetry(1)));
    // Loops one frame every millisecond, so each client is still being written to when it aborts.
    const int port = StartServer({dir.File("one.kss"), "--loop", "--interval", "0.001"});
    ASSERT_NE(port, 0);
    for (int client = 0; client < 5; ++client) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        ASSERT_TRUE(socket.waitForConnected(kWaitMs));
        ASSERT_TRUE(socket.waitForReadyRead(kWaitMs));
        socket.abort();  // gone at once, without a goodbye
    }
    // Half a second of further sending after the last client left, before the server is asked to
    // stop.
    QTest::qWait(500);
    // terminate asks the server to end instead of killing it, so its standard error covers the
    // whole run and must be empty.
    server.terminate();
    server.waitForFinished(kWaitMs);
    EXPECT_EQ(server.readAllStandardError().toStdString(), "");
}

}  // namespace
}  // namespace kx
