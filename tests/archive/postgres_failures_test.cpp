// The PostgreSQL archive when its server goes away, each test with a server of its own: an
// import stops with exit 1 keeping the batches it committed and a rerun adds the rest; a live
// run keeps receiving, prints a line for each record it committed or queued, writes the
// queue when the server is back, and says how many rows were never written when it is not.

#include <gtest/gtest.h>

#include <thread>

#include "archive_test_support.h"
#include "postgres_test_support.h"

namespace kx {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using namespace std::chrono_literals;

constexpr std::int64_t kT0 = 1668023446125;

class PostgresFailuresTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running()) << "PostgreSQL did not start:\n" << server.Log();
        url = server.NewDatabase();
        shown = "postgresql://127.0.0.1:" + std::to_string(server.Port()) + "/kxtest1";
    }
    // Rows of `table`, or -1 while it cannot be counted.
    long Count(const std::string& table = "records") {
        try {
            return std::stol(test::PostgresRows(url, "SELECT count(*) FROM " + table)[0][0]);
        } catch (const std::exception&) {
            return -1;
        }
    }
    std::vector<std::string> Live(const std::string& address, const std::string& seconds) {
        return {"--live", address, "--log-dir", dir.Path().string(), "--for", seconds, "--db", url};
    }

    test::PostgresServer server;
    test::TempDir dir;
    std::string url;
    std::string shown;
};

TEST_F(PostgresFailuresTest, AnImportStoppedByTheServerKeepsItsBatchesAndARerunAddsTheRest) {
    constexpr long kFrames = 100000;
    const std::string log = dir.File("long.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(kFrames, kT0, 100));
    test::RunningProgram import({"--all", "--db", url, log});
    ASSERT_TRUE(test::WaitFor([&] { return Count() > 0; })) << import.Err();
    server.Stop();
    const test::ProgramRun stopped = import.Wait();
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("cannot add records to database " + shown + ": "), std::string::npos)
        << stopped.err;

    ASSERT_TRUE(server.Start()) << server.Log();
    const long committed = Count();
    EXPECT_GT(committed, 0);
    EXPECT_LT(committed, kFrames);
    const test::ProgramRun rerun = test::RunDecodeProgram({"--all", "--db", url, log});
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_NE(rerun.err.find(std::to_string(kFrames - committed) + " of " +
                             std::to_string(kFrames) + " records added"),
              std::string::npos)
        << rerun.err;
    EXPECT_EQ(Count(), kFrames);
}

TEST_F(PostgresFailuresTest, ALiveRunQueuesWhileTheServerIsAwayAndPrintsWhatItHolds) {
    test::KissFrameServer kiss(50, 100ms);
    test::RunningProgram live(Live(kiss.Address(), "8"));
    ASSERT_TRUE(test::WaitFor([&] { return test::CountLines(live.Out()) >= 10; })) << live.Err();
    // Every line printed so far is a committed row.
    EXPECT_GE(Count(), 10);
    server.Stop();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(server.Start()) << server.Log();
    const test::ProgramRun run = live.Wait();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("cannot write to PostgreSQL " + shown + ": "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("PostgreSQL " + shown + " takes rows again"), std::string::npos)
        << run.err;
    // The lines printed are the rows, and the day's log holds every frame.
    EXPECT_EQ(test::CountLines(run.out), 50) << run.err;
    EXPECT_EQ(Count(), 50);
    EXPECT_EQ(test::PostgresRows(url, "SELECT count(DISTINCT rx_time) FROM records"),
              (Rows{{"50"}}));
    const std::vector<std::string> logs = dir.Entries();
    ASSERT_EQ(logs.size(), 1u);
    const test::ProgramRun fromLog = test::RunDecodeProgram({"--csv", "-", dir.File(logs.front())});
    EXPECT_EQ(test::CountLines(fromLog.out), 51);
}

TEST_F(PostgresFailuresTest, ALiveRunWhoseServerDoesNotComeBackSaysWhatWasNotWritten) {
    test::KissFrameServer kiss(30, 100ms);
    test::RunningProgram live(Live(kiss.Address(), "5"));
    ASSERT_TRUE(test::WaitFor([&] { return test::CountLines(live.Out()) >= 5; })) << live.Err();
    server.Stop();
    const test::ProgramRun run = live.Wait();
    EXPECT_EQ(run.status, 1);
    // The records received while the server was away were printed and are still in the log.
    EXPECT_EQ(test::CountLines(run.out), 30) << run.err;
    ASSERT_TRUE(server.Start()) << server.Log();
    const long written = Count();
    EXPECT_NE(run.err.find(std::to_string(30 - written) + " rows were not written to PostgreSQL " +
                           shown),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace kx
