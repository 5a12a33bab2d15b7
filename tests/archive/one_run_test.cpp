// A live run and a file run are one run: the same record gives the same CSV line, SQLite row
// and InfluxDB point whether it came from a KISS server or from the day's log that the live
// run wrote, and the same fault gives the same messages. Real programs, real servers on
// 127.0.0.1, real files.

#include <gtest/gtest.h>

#include "archive_test_support.h"
#include "decode_command_runner.h"
#include "program_runner.h"
#include "test_support.h"

namespace kx {
namespace {

using namespace std::chrono_literals;

// The lines of a text whose lines end in "\n".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class OneRunTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    // The day's logs the live run wrote, in the folder "logs".
    std::vector<std::string> DayLogs() const {
        std::vector<std::string> logs;
        for (const std::string& name : test::FolderEntries(dir.File("logs")))
            logs.push_back(dir.File("logs/" + name));
        return logs;
    }

    test::TempDir dir;
};

TEST_F(OneRunTest, ALiveRunGivesTheLinesRowsAndPointsOfItsOwnDayLog) {
    std::filesystem::create_directory(dir.File("logs"));
    test::KissFrameServer kiss(6, 10ms);
    test::RecordingHttpServer liveInflux;
    const std::string db = dir.File("live.sqlite");
    const test::ProgramRun live = test::RunDecodeProgram(
        {"--live", kiss.Address(), "--for", "2", "--log-dir", dir.File("logs"), "--db", db,
         "--influx", liveInflux.Url(), "--station", "gs"});
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_EQ(live.err, "");
    ASSERT_EQ(test::LogLines(live.out).size(), 6u) << live.out;
    const std::vector<std::string> logs = DayLogs();
    ASSERT_FALSE(logs.empty());

    // The CSV export of the day's log: its header, then exactly the lines the live run printed.
    std::vector<std::string> args = {"--csv", "-"};
    args.insert(args.end(), logs.begin(), logs.end());
    ASSERT_EQ(RunDecode(args), 0) << err.str();
    const std::string csv = out.str();
    const std::size_t headerEnd = csv.find("\r\n") + 2;
    EXPECT_EQ(csv.substr(headerEnd), live.out);

    // The same points, to the byte.
    test::RecordingHttpServer fileInflux;
    args = {"--all", "--influx", fileInflux.Url(), "--station", "gs"};
    args.insert(args.end(), logs.begin(), logs.end());
    ASSERT_EQ(RunDecode(args), 0) << err.str();
    std::string livePoints, filePoints;
    for (const std::string& body : liveInflux.Bodies()) livePoints += body;
    for (const std::string& body : fileInflux.Bodies()) filePoints += body;
    EXPECT_EQ(livePoints, filePoints);
    EXPECT_EQ(Lines(livePoints).size(), 6u);

    // The same rows: importing the live run's own log into its database adds nothing.
    const auto rows = test::SqliteRows(db, "SELECT * FROM records ORDER BY rowid");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_NE(rows[0][0].find(" UTC"), std::string::npos) << rows[0][0];
    args = {"--all", "--db", db};
    args.insert(args.end(), logs.begin(), logs.end());
    ASSERT_EQ(RunDecode(args), 0) << err.str();
    EXPECT_EQ(err.str(), "kestralix-decode: 0 of 6 records added to " + db + "\n");
    EXPECT_EQ(test::SqliteRows(db, "SELECT * FROM records ORDER BY rowid"), rows);
}

// A fault found before any frame is read reads the same in both runs, the program's name on
// every line.
TEST_F(OneRunTest, TheSameFaultGivesTheSameMessagesLiveAndFromAFile) {
    const std::string log = dir.File("pass.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(3, 1668023446125));
    const std::string limits = dir.File("limits.ini");
    test::WriteBytes(limits, "[Battery Volt]\nwarning = 9..1\n[No Such Channel]\nwarning = 1..2\n");
    const std::string notADatabase = dir.File("not.sqlite");
    test::WriteBytes(notADatabase,
                     "just text, and more than a header's length of it: " + std::string(100, 'x'));
    const struct {
        const char* name;
        std::vector<std::string> more;
    } cases[] = {
        {"a faulty limits file", {"--limits", limits}},
        {"a database that is no database", {"--db", notADatabase}},
        {"an InfluxDB URL that is no URL", {"--influx", "ftp://x/write?db=k"}},
        {"a station that is no name", {"--station", "a\\b", "--db", dir.File("x.sqlite")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> fileArgs = c.more;
        fileArgs.push_back(log);
        const int fileStatus = RunDecode(fileArgs);
        const std::string fileErr = err.str();
        std::vector<std::string> liveArgs = {"--live", "127.0.0.1:9", "--log-dir",
                                             dir.Path().string()};
        liveArgs.insert(liveArgs.end(), c.more.begin(), c.more.end());
        const int liveStatus = RunDecode(liveArgs);
        EXPECT_EQ(liveStatus, fileStatus);
        EXPECT_NE(fileStatus, 0);
        // A usage error is followed by each mode's own usage text.
        const std::size_t firstLineEnd = fileErr.find('\n');
        if (fileStatus == 2) {
            EXPECT_EQ(err.str().substr(0, err.str().find('\n')), fileErr.substr(0, firstLineEnd));
            continue;
        }
        EXPECT_EQ(err.str(), fileErr);
        for (const std::string& line : Lines(fileErr)) {
            EXPECT_EQ(line.rfind("kestralix-decode: ", 0), 0u) << line;
        }
    }
}

}  // namespace
}  // namespace kx
