// Archives and live runs under failure, with the real program: a password in the InfluxDB URL
// is never shown, a partial delivery says what the server took, a line is printed only after
// its record is committed, a locked database says how long it waited, and SIGINT or SIGTERM
// stop every run with a report of what was and was not stored or sent.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "archive/influx_sender.h"
#include "archive_test_support.h"
#include "decode_command_runner.h"
#include "util/stop_signal.h"

namespace kx {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using namespace std::chrono_literals;
using test::CountLines;
using test::Occurrences;
using test::WaitFor;

// Holds the write lock of an SQLite database, as another program importing into it would.
class DatabaseLock {
public:
    explicit DatabaseLock(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_busy_timeout(db_, 2000);  // the program may be committing right now
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~DatabaseLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    bool Locked() const { return locked_; }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

class ArchiveFailuresTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    std::vector<std::string> Live(const std::string& server, std::vector<std::string> more) {
        std::vector<std::string> args{"--live", server, "--log-dir", dir.Path().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    test::TempDir dir;
};

TEST_F(ArchiveFailuresTest, ThePasswordOfAnInfluxUrlIsNeverShown) {
    const std::string log = dir.File("pass.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(10, 1668023446125));
    const std::string port = std::to_string(test::FreeLocalPort());
    const std::string url = "http://alice:S3cretPW@127.0.0.1:" + port + "/write?db=x";
    const std::string shown = "InfluxDB http://127.0.0.1:" + port + "/write";

    // An import: the connection error, the counts, the written / not written list.
    EXPECT_EQ(RunDecode({"--all", "--influx", url, "--csv", dir.File("p.csv"), log}), 1);
    EXPECT_NE(err.str().find("cannot send to " + shown + ": "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("0 records were sent to " + shown + ", 10 were not"),
              std::string::npos)
        << err.str();

    // Live reception: every retry line and the "not sent" line.
    test::KissFrameServer kiss(5, 10ms);
    const test::ProgramRun run =
        test::RunDecodeProgram(Live(kiss.Address(), {"--for", "2.5", "--influx", url}));
    EXPECT_EQ(run.status, 1);
    EXPECT_GE(Occurrences(run.err, "cannot send to " + shown + ": "), 2) << run.err;
    EXPECT_NE(run.err.find("5 records were not sent to " + shown), std::string::npos) << run.err;

    for (const std::string& text : {err.str(), run.err}) {
        EXPECT_EQ(text.find("S3cretPW"), std::string::npos) << text;
        EXPECT_EQ(text.find("alice"), std::string::npos) << text;
    }
}

TEST_F(ArchiveFailuresTest, APartialDeliveryToInfluxDbSaysWhatTheServerTook) {
    if (!test::InfluxServer::Available()) GTEST_SKIP() << "influxd is not installed";
    test::InfluxServer server;
    ASSERT_TRUE(server.Running()) << server.Log();
    server.Query("", "CREATE DATABASE kx");
    // Two batches of points in one week, then a third batch a month later, where the server
    // already holds the first field as an integer: it refuses that batch (field type conflict).
    constexpr std::int64_t kStart = 1668023446125, kMonth = 30LL * 24 * 3600 * 1000;
    const std::string field = kChannelTable[0].key;
    std::string answer;
    const std::string conflict =
        "kestralix,station=other " + field + "=1i " + std::to_string(kStart + kMonth) + "\n";
    ASSERT_EQ(test::HttpRequest(server.WriteUrl("kx") + "&precision=ms", &conflict, answer), 204)
        << answer;
    const std::string log = dir.File("pass.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(10000, kStart, 1000) +
                              test::RandomTelemetryLog(2000, kStart + kMonth, 1000, 7));
    const std::string csv = dir.File("pass.csv");

    EXPECT_EQ(RunDecode({"--all", "--influx", server.WriteUrl("kx"), "--station", "gs", "--csv",
                         csv, log}),
              1);
    const std::string url = server.BaseUrl() + "/write";
    EXPECT_NE(err.str().find("InfluxDB " + url + " answered 400: "), std::string::npos)
        << err.str();
    // Batches hold what was queued when they were taken, so the refused one may begin before
    // the 10000th point.
    std::smatch counts;
    const std::string text = err.str();
    ASSERT_TRUE(std::regex_search(text, counts,
                                  std::regex("kestralix-decode: ([0-9]+) records were sent to "
                                             "InfluxDB " +
                                             url + ", ([0-9]+) were not\n")))
        << text;
    const long sent = std::stol(counts[1]), notSent = std::stol(counts[2]);
    EXPECT_EQ(sent + notSent, 12000);
    EXPECT_GT(sent, 5000);
    EXPECT_LE(sent, 10000);
    EXPECT_NE(
        err.str().find("kestralix-decode: partly written: " + url + "; not written: " + csv + "\n"),
        std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find("nothing was written"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(csv));
    // Exactly the points the server stored, a partial write's "dropped=N" counted (and no
    // point of the later month). The server answers a partial write before its other shards
    // are written: they are waited for.
    const auto stored = [&] {
        const Rows rows = server.Query("kx", "SELECT count(" + std::string(kChannelTable[1].key) +
                                                 ") FROM kestralix WHERE station = 'gs'");
        return rows.size() == 2 ? std::stol(rows[1].back()) : -1L;
    };
    EXPECT_TRUE(WaitFor([&] { return stored() == sent; })) << stored() << " " << text;
    EXPECT_LE(stored(), 10000);
}

TEST_F(ArchiveFailuresTest, ALineIsPrintedOnlyAfterItsRecordIsCommitted) {
    // Another program takes the database's write lock while frames come in: the run ends at the
    // record it cannot commit, and has printed exactly the records the table holds.
    const std::string db = dir.File("live.sqlite");
    test::KissFrameServer kiss(40, 150ms);
    test::RunningProgram live(Live(kiss.Address(), {"--for", "20", "--db", db}));
    ASSERT_TRUE(WaitFor([&] { return CountLines(live.Out()) >= 3; })) << live.Err();
    std::unique_ptr<DatabaseLock> lock;
    std::thread holder([&] {
        lock = std::make_unique<DatabaseLock>(db);
        std::this_thread::sleep_for(7s);
        lock.reset();
    });
    const test::ProgramRun run = live.Wait();
    holder.join();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Occurrences(run.err, "database is locked"), 1) << run.err;
    EXPECT_NE(run.err.find("(another program kept it locked for the 5 s waited)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(test::SqliteRows(db, "SELECT count(*) FROM records"),
              (Rows{{std::to_string(CountLines(run.out))}}));
}

TEST_F(ArchiveFailuresTest, ALockedDatabaseSaysHowLongItWaitedAndWhatWasWritten) {
    const std::string db = dir.File("a.sqlite"), log = dir.File("a.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(5, 1668023446125));
    ASSERT_EQ(RunDecode({"--all", "--db", db, log}), 0) << err.str();
    const DatabaseLock lock(db);
    ASSERT_TRUE(lock.Locked());
    EXPECT_EQ(RunDecode({"--all", "--csv", dir.File("a.csv"), "--db", db, log}), 1);
    EXPECT_EQ(err.str(), "kestralix-decode: database " + db +
                             ": database is locked (another program kept it locked for the 5 s "
                             "waited)\nkestralix-decode: nothing was written\n");
}

// A FIFO as the standard input of a run: frames go in while the run reads, and it waits for
// more. Held open for reading and writing, it never ends and never blocks the opening.
class FifoInput {
public:
    explicit FifoInput(const std::string& path) {
        ::mkfifo(path.c_str(), 0600);
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~FifoInput() { ::close(fd_); }
    FifoInput(const FifoInput&) = delete;
    FifoInput& operator=(const FifoInput&) = delete;
    bool Write(const std::string& bytes) {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_ = -1;
};

std::string Joined(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) joined += part;
    return joined;
}

TEST_F(ArchiveFailuresTest, SigintOrSigtermStopsEveryRunWithAReport) {
    const int closedPort = test::FreeLocalPort();
    const std::string deadUrl = "http://127.0.0.1:" + std::to_string(closedPort) + "/write?db=x";
    const std::string deadShown = "http://127.0.0.1:" + std::to_string(closedPort) + "/write";

    // Live, InfluxDB down: every received record is reported as not sent.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        test::KissFrameServer kiss(2000, 10ms);
        test::RunningProgram live(
            Live(kiss.Address(), {"--influx", deadUrl, "--db", dir.File("live.sqlite")}));
        ASSERT_TRUE(WaitFor([&] { return CountLines(live.Out()) >= 20; })) << live.Err();
        live.Signal(signal);
        const test::ProgramRun run = live.Wait();
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        const int printed = CountLines(run.out);
        EXPECT_NE(run.err.find("stopped by " + StopSignalName(signal)), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("kestralix-decode: " + std::to_string(printed) +
                               " records were not sent to InfluxDB " + deadShown + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(test::SqliteRows(dir.File("live.sqlite"), "SELECT count(*) FROM records"),
                  (Rows{{std::to_string(printed)}}));
        std::filesystem::remove(dir.File("live.sqlite"));
    }

    // An import reading a stream: stopped while it waits for more, the database transaction is
    // rolled back, no file is written, and what InfluxDB acknowledged is counted.
    {
        test::RecordingHttpServer influx;
        const std::string fifo = dir.File("in.fifo"), db = dir.File("import.sqlite");
        FifoInput input(fifo);
        test::RunningProgram import(
            {"--all", "--db", db, "--influx", influx.Url(), "--csv", dir.File("import.csv"), "-"},
            {}, "", fifo);
        ASSERT_TRUE(input.Write(test::RandomTelemetryLog(12, 1668023446125)));
        ASSERT_TRUE(WaitFor([&] { return CountLines(Joined(influx.Bodies())) >= 12; }));
        import.Signal(SIGTERM);
        const test::ProgramRun run = import.Wait();
        EXPECT_EQ(run.status, 143);
        const std::string shown = influx.Url().substr(0, influx.Url().find('?'));
        EXPECT_EQ(run.err,
                  "kestralix-decode: stopped by SIGTERM\n"
                  "kestralix-decode: 12 records were sent to InfluxDB " +
                      shown +
                      ", 0 were not\n"
                      "kestralix-decode: partly written: " +
                      shown + "; not written: " + db + ", " + dir.File("import.csv") + "\n");
        EXPECT_EQ(test::SqliteRows(db, "SELECT count(*) FROM sqlite_master WHERE name = 'records'"),
                  (Rows{{"0"}}));
        EXPECT_FALSE(std::filesystem::exists(dir.File("import.csv")));
    }

    // The default run (the window's exports) stops too, writing nothing.
    {
        const std::string fifo = dir.File("plain.fifo");
        FifoInput input(fifo);
        test::RunningProgram plain({"--csv", dir.File("plain.csv"), "-"}, {}, "", fifo);
        ASSERT_TRUE(input.Write(test::RandomTelemetryLog(3, 1668023446125)));
        std::this_thread::sleep_for(300ms);
        plain.Signal(SIGINT);
        const test::ProgramRun run = plain.Wait();
        EXPECT_EQ(run.status, 130);
        EXPECT_EQ(run.err, "kestralix-decode: stopped by SIGINT; nothing was written\n");
        EXPECT_FALSE(std::filesystem::exists(dir.File("plain.csv")));
    }

    // A second signal ends a run at once, even while it still sends.
    {
        int port = 0;
        const int silent = test::ListenOnLoopback(8, port);  // accepts, never answers
        test::KissFrameServer kiss(2000, 10ms);
        test::RunningProgram live(
            Live(kiss.Address(), {"--influx", "http://127.0.0.1:" + std::to_string(port) + "/w"}));
        ASSERT_TRUE(WaitFor([&] { return CountLines(live.Out()) >= 5; })) << live.Err();
        live.Signal(SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return live.Err().find("stopped by") != std::string::npos; }));
        live.Signal(SIGTERM);
        const test::ProgramRun run = live.Wait();
        EXPECT_EQ(run.signal, SIGTERM);
        ::close(silent);
    }
}

TEST_F(ArchiveFailuresTest, ASignalStopsAnImportWhoseInfluxServerNeverAnswers) {
    int port = 0;
    const int silent = test::ListenOnLoopback(8, port);  // takes connections, never answers
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/write?db=x";
    const std::string shown = "InfluxDB http://127.0.0.1:" + std::to_string(port) + "/write";
    // 20,000 records: the import waits for room in the full queue; 20: it has read them all
    // and waits for the post at its end.
    for (const int frames : {20000, 20}) {
        SCOPED_TRACE(frames);
        const std::string log = dir.File("pass.kss"), csv = dir.File("pass.csv");
        test::WriteBytes(log, test::RandomTelemetryLog(frames, 1668023446125));
        test::RunningProgram import({"--all", "--influx", url, "--csv", csv, log});
        std::this_thread::sleep_for(1500ms);
        const auto signalled = std::chrono::steady_clock::now();
        import.Signal(SIGTERM);
        const test::ProgramRun run = import.Wait();
        // Before, it ended on libcurl's timeout a minute later, as a failure.
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 10s);
        EXPECT_EQ(run.status, 143) << run.err;
        EXPECT_NE(run.err.find("kestralix-decode: stopped by SIGTERM\n"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("kestralix-decode: 0 records were sent to " + shown + ", "),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
    ::close(silent);
}

TEST_F(ArchiveFailuresTest, ALiveBatchTheServerRefusesIsSetAsideAndCounted) {
    // The server refuses the first batch (400, as for a field type conflict), then takes the
    // rest: the refused points are said once and counted, and do not hold the others back.
    test::RecordingHttpServer influx(400);
    test::KissFrameServer kiss(30, 50ms);
    test::RunningProgram live(Live(kiss.Address(), {"--for", "4", "--influx", influx.Url()}));
    ASSERT_TRUE(WaitFor([&] { return !influx.Targets().empty(); })) << live.Err();
    influx.SetStatus(204);
    const test::ProgramRun run = live.Wait();
    // The server keeps the bodies it took.
    const int taken = CountLines(Joined(influx.Bodies()));
    const int refused = 30 - taken;
    EXPECT_GT(refused, 0);
    EXPECT_GT(taken, 0);
    const std::string shown = influx.Url().substr(0, influx.Url().find('?'));
    EXPECT_EQ(Occurrences(run.err, "answered 400"), 1) << run.err;
    EXPECT_NE(run.err.find(std::to_string(refused) + " records were not sent to InfluxDB " + shown),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.status, 1);
}

TEST_F(ArchiveFailuresTest, FileNamesInMessagesShowControlBytesEscaped) {
    const std::string log = dir.File("pass.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(3, 1668023446125));
    const std::string odd = dir.File("no\nsuch\x1B[2J");  // a newline and a screen-clearing
    const std::string shown = dir.File("no\\x0Asuch\\x1B[2J");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--csv", odd + "/a.csv", log}, "cannot write " + shown + "/a.csv: "},
        {{"--all", "--csv", odd + "/a.csv", log}, "cannot write " + shown + "/a.csv: "},
        {{"--all", "--db", odd + "/a.sqlite", log}, "cannot open database " + shown + "/a.sqlite"},
        {{"--csv", dir.File("a.csv"), odd + ".kss"}, "cannot read " + shown + ".kss: "},
        {{"--all", "--csv", dir.File("a.csv"), odd + ".kss"}, "cannot read " + shown + ".kss: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunDecode(c.args), 1);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find('\x1B'), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find("no\nsuch"), std::string::npos) << err.str();
    }
}

TEST(InfluxSenderQueue, ALiveQueueIsBoundedInBytesAsWellAsPoints) {
    const int closedPort = test::FreeLocalPort();
    InfluxSender sender("http://127.0.0.1:" + std::to_string(closedPort) + "/write?precision=ms",
                        InfluxSender::Mode::Live, 0, 100 * 1024);
    for (int i = 0; i < 1000; ++i) sender.Add(std::string(1023, 'x') + "\n");
    // At most 100 lines of 1 KiB queued, and at most as many taken for the post in progress.
    EXPECT_GE(sender.Dropped(), 800u);
    sender.Finish(InfluxSender::Clock::now());
    EXPECT_EQ(sender.Dropped(), 1000u);
    EXPECT_EQ(sender.Sent(), 0u);
}

}  // namespace
}  // namespace kx
