// kestralix-decode --live killed with SIGKILL while frames stream in: the day's log it leaves
// holds only whole frames, and every frame whose line it printed.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "export/csv_export.h"
#include "qt_test_app.h"
#include "sources/kiss_log_reader.h"
#include "test_support.h"

namespace kx {
namespace {

constexpr int kWaitMs = 30000;
constexpr int kLinesBeforeKill = 40;
constexpr std::size_t kTimeLength = 23;  // "YYYY-MM-DD hh:mm:ss.mmm"

// Telemetry frame n, escaped and between FENDs, with a FEND and a FESC of its own.
std::string TelemetryFrame(int n) {
    std::string frame = test::ZeroFrame(101);
    test::SetFrameBytes(frame, 13, {n >> 8, n & 0xFF, 0xC0, 0xDB});
    return test::KissDataFrame(frame);
}

// A KISS server that sends frame 1, 2, 3, ... to whoever connects, one every 2 ms.
class StreamingServer {
public:
    StreamingServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            peer_ = server_.nextPendingConnection();
            timer_.start(2);
        });
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (peer_->state() != QAbstractSocket::ConnectedState || sent_.size() >= 20000) {
                timer_.stop();
                return;
            }
            sent_.push_back(TelemetryFrame(static_cast<int>(sent_.size()) + 1));
            peer_->write(sent_.back().data(), static_cast<qint64>(sent_.back().size()));
        });
    }

    int Port() const { return server_.serverPort(); }
    const std::vector<std::string>& Sent() const { return sent_; }

private:
    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;  // owned by the server
    QTimer timer_;
    std::vector<std::string> sent_;
};

// The complete lines of `out`, each with its CR LF.
std::vector<std::string> CompleteLines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(out.substr(start, end + 2 - start));
    }
    return lines;
}

TEST(LiveKill, TheDaysLogHoldsWholeFramesAndEveryPrintedOne) {
    test::TestApplication();
    const test::TempDir dir;
    StreamingServer server;
    ASSERT_NE(server.Port(), 0);

    QProcess live;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");  // "." as the decimal separator
    live.setProcessEnvironment(environment);
    live.start(KX_DECODE_PROGRAM, {"--live", QString("127.0.0.1:%1").arg(server.Port()),
                                   "--log-dir", QString::fromStdString(dir.Path().string())});
    std::string out;
    const bool enoughLines = QTest::qWaitFor(
        [&] {
            out += live.readAllStandardOutput().toStdString();
            return CompleteLines(out).size() >= kLinesBeforeKill ||
                   live.state() == QProcess::NotRunning;
        },
        kWaitMs);
    live.kill();  // SIGKILL
    live.waitForFinished(kWaitMs);
    out += live.readAllStandardOutput().toStdString();
    ASSERT_TRUE(enoughLines);
    ASSERT_EQ(live.exitStatus(), QProcess::CrashExit) << live.readAllStandardError().toStdString();

    // The day's log (two files if the run crossed midnight), read back.
    std::string logged;
    for (const std::string& name : dir.Entries()) logged += test::ReadBytes(dir.File(name));
    Session session;
    FrameEvents port;
    FrameRouter router{session, port};
    LoadKissLogBytes(router, logged);
    const int records = session.Store.RecordCount();
    ASSERT_GE(records, 1);
    ASSERT_LE(records, static_cast<int>(server.Sent().size()));

    // Whole frames only: the first `records` frames sent, each after its timestamp frame, and
    // nothing else.
    std::string expected;
    for (int i = 1; i <= records; ++i) {
        const std::string& time = session.Store.At(i).RxTimestamp;
        expected += TimestampFrame(time.substr(0, kTimeLength));
        expected += server.Sent()[static_cast<std::size_t>(i - 1)];
    }
    EXPECT_TRUE(logged == expected) << "the log holds a partial or foreign frame";

    // Every printed line is the line of a logged frame.
    const std::vector<std::string> lines = CompleteLines(out);
    ASSERT_GE(lines.size(), static_cast<std::size_t>(kLinesBeforeKill));
    ASSERT_LE(lines.size(), static_cast<std::size_t>(records));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TelemetryRecord& record = session.Store.At(static_cast<int>(i) + 1);
        ASSERT_EQ(lines[i], CsvRecordLine(record, ".")) << "line " << i + 1;
    }
}

}  // namespace
}  // namespace kx
