// Alarms through every output: the --alarms file, the alarms table (real SQLite files) and
// the kestralix_alarms measurement agree; --fail-on sets the exit status; a refused limits
// file writes nothing; --suggest-limits writes a file the same data passes.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "archive/sqlite_schema.h"
#include "archive_test_support.h"
#include "decode/channel_lookup.h"
#include "decode/clock.h"
#include "decode_command_runner.h"
#include "limits/alarm_text.h"
#include "limits/limits.h"
#include "sources/kiss_log_reader.h"

namespace kx {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every reception time in the logs below is this value plus whole seconds. That is why the
// expected rx_unix_ms values all end in 125.
constexpr std::int64_t kFirstMillis = 1668023446125;  // 2022-11-09 19:50:46.125

// A KISS log whose Battery Volt (frame bytes 34-35) and Solar X Volt (15-16) take the given
// values, one frame per pair, a second apart.
std::string SteppingLog(const std::vector<std::pair<int, int>>& batteryAndSolar,
                        std::int64_t firstMillis = kFirstMillis) {
    std::string log;
    for (std::size_t i = 0; i < batteryAndSolar.size(); ++i) {
        std::string frame = test::ZeroFrame();
        const auto [battery, solar] = batteryAndSolar[i];
        // Values are written high byte first: 7500 becomes 0x1D, 0x4C. Every other channel keeps
        // ZeroFrame's bytes.
        test::SetFrameBytes(frame, 34, {battery >> 8, battery & 0xFF});
        test::SetFrameBytes(frame, 15, {solar >> 8, solar & 0xFF});
        // Record i is received at kFirstMillis + 1000·i. The third record, i = 2, is therefore at
        // +2000 ms, the time of the first alarm row.
        const auto millis = firstMillis + static_cast<std::int64_t>(i) * 1000;
        // Each data frame is preceded by a timestamp frame that carries its reception time.
        log += TimestampFrame(ReceptionTimestampText(UtcMillis{millis}));
        log += test::KissDataFrame(frame);
    }
    return log;
}

// Battery Volt is a warning outside 7000..8300 and critical outside 6500..8450. Solar X Volt has
// only a low warning bound, and min_violations = 2 makes it warn only on the second reading in a
// row below 500. Both section forms are read: the caption "Battery Volt" and the key solar_x_volt.
constexpr const char* kLimits =
    "[Battery Volt]\n"
    "warning = 7000..8300\n"
    "critical = 6500..8450\n"
    "[solar_x_volt]\n"
    "warning = 500..\n"
    "min_violations = 2\n";

class AlarmsArchiveTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    // The constructor writes the files every test starts from. Tests that need other data
    // overwrite first or add files in dir.
    AlarmsArchiveTest() {
        test::WriteBytes(limits, kLimits);
        test::WriteBytes(
            first,
            SteppingLog(
                {{7500, 600}, {7000, 400}, {6999, 400}, {6400, 400}, {6400, 600}, {8350, 600}}));
        // b.kss starts 60 s after a.kss. Both of its records hold 8300, the top of the warning
        // range. Because the alarm state carries over from a.kss, the first record brings Battery
        // Volt back to normal and the second changes nothing.
        test::WriteBytes(second, SteppingLog({{8300, 600}, {8300, 600}}, kFirstMillis + 60000));
    }

    // dir is declared before the paths, so it is built before File is called to make them.
    test::TempDir dir;
    std::string limits = dir.File("limits.ini");
    std::string first = dir.File("a.kss"), second = dir.File("b.kss");
};

// The lines each change writes, numbered through both files.
constexpr const char* kExpectedAlarms =
    "record;rx_time;channel;value;level;bound\r\n"
    "3;2022-11-09 19:50:48.125 UTC;Solar X Volt;400;warning;low\r\n"
    "3;2022-11-09 19:50:48.125 UTC;Battery Volt;6999;warning;low\r\n"
    "4;2022-11-09 19:50:49.125 UTC;Battery Volt;6400;critical;low\r\n"
    "5;2022-11-09 19:50:50.125 UTC;Solar X Volt;600;normal;\r\n"
    "6;2022-11-09 19:50:51.125 UTC;Battery Volt;8350;warning;high\r\n"
    "7;2022-11-09 19:51:46.125 UTC;Battery Volt;8300;normal;\r\n";

TEST_F(AlarmsArchiveTest, FileAndTableAgreeAndAReImportAddsNothing) {
    const std::string db = dir.File("archive.sqlite");
    ASSERT_EQ(RunDecode({"--limits", limits, "--alarms", dir.File("alarms.csv"), "--db", db,
                         "--all", first, second}),
              0)
        << err.str();
    // Eight records in all, six from a.kss and two from b.kss. Six alarm rows, five from a.kss and
    // record 7 from b.kss.
    EXPECT_EQ(err.str(), "kestralix-decode: 8 of 8 records added to " + db +
                             "\nkestralix-decode: 6 alarms added to " + db + "\n");
    EXPECT_EQ(test::ReadBytes(dir.File("alarms.csv")), kExpectedAlarms);

    // The header is dropped, and the file's rows are compared field by field with the table. The
    // table stores the channel key that ChannelByCaption finds for each caption in the file.
    Rows file = test::CsvRows(kExpectedAlarms);
    file.erase(file.begin());
    Rows table = test::SqliteRows(
        db, "SELECT rx_time, channel, value, level, bound, rx_unix_ms FROM alarms ORDER BY rowid");
    ASSERT_EQ(table.size(), file.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i].size() == 5) file[i].push_back("");  // the empty bound
        EXPECT_EQ(table[i][0], file[i][1]);
        EXPECT_EQ(table[i][1], ChannelByCaption(file[i][2])->key);
        EXPECT_EQ(table[i][2], file[i][3]);
        EXPECT_EQ(table[i][3], file[i][4]);
        EXPECT_EQ(table[i][4], file[i][5]);
    }
    // The first alarm's rx_unix_ms is kFirstMillis + 2000, the time of the third record.
    EXPECT_EQ(table[0][5], "1668023448125");

    // Without --all, to standard output: the same lines.
    ASSERT_EQ(RunDecode({"--limits", limits, "--alarms", "-", "--db", db, first, second}), 0);
    // The second run writes the same CRLF lines to standard output. The database already holds
    // every record and alarm, so nothing is added.
    EXPECT_EQ(out.str(), kExpectedAlarms);
    EXPECT_EQ(err.str(), "kestralix-decode: 0 of 8 records added to " + db +
                             "\nkestralix-decode: 0 alarms added to " + db + "\n");
    // Still six rows: importing again added no duplicates.
    EXPECT_EQ(test::SqliteRows(db, "SELECT count(*) FROM alarms")[0][0], "6");
}

TEST_F(AlarmsArchiveTest, EveryChangeIsARowAlsoWithoutReceptionTimes) {
    // No timestamp frames: every record's reception time is empty, and Battery Volt goes to
    // critical and back six times with the same value each time.
    std::string log;
    for (int i = 0; i < 12; ++i) {
        std::string frame = test::ZeroFrame();
        // Even i gives 6400 (critical) and odd i gives 7500 (normal), so every one of the 12
        // records changes Battery Volt's level.
        const int battery = i % 2 ? 7500 : 6400;
        test::SetFrameBytes(frame, 34, {battery >> 8, battery & 0xFF});
        // Solar X Volt runs 600, 601 and so on, never below 500. This keeps each frame's bytes
        // distinct while the battery readings repeat.
        test::SetFrameBytes(frame, 15, {(600 + i) >> 8, (600 + i) & 0xFF});
        log += test::KissDataFrame(frame);
    }
    test::WriteBytes(first, log);
    const std::string db = dir.File("archive.sqlite");
    ASSERT_EQ(RunDecode({"--limits", limits, "--alarms", dir.File("alarms.csv"), "--db", db,
                         "--all", first}),
              0)
        << err.str();
    // One header line plus one row per change.
    EXPECT_EQ(test::CsvRows(test::ReadBytes(dir.File("alarms.csv"))).size(), 1u + 12u);
    EXPECT_NE(err.str().find("12 alarms added"), std::string::npos) << err.str();
    // Twelve rows, although every rx_time is empty and six rows share value and level. Each row
    // holds its own frame, and the join below matches it to its record.
    EXPECT_EQ(test::SqliteRows(db, "SELECT count(*) FROM alarms"), (Rows{{"12"}}));
    // Each row names its record.
    EXPECT_EQ(test::SqliteRows(db,
                               "SELECT count(*) FROM alarms JOIN records ON "
                               "records.rx_time = alarms.rx_time AND "
                               "records.frame = alarms.frame"),
              (Rows{{"12"}}));
    // Importing the same log again, without --alarms, adds none of the twelve a second time.
    ASSERT_EQ(RunDecode({"--limits", limits, "--db", db, "--all", first}), 0) << err.str();
    EXPECT_NE(err.str().find("0 alarms added"), std::string::npos) << err.str();
}

// The tables as earlier versions made them: records of the first layout and the alarms table
// without frames, both with 32-bit-looking INTEGER times.
constexpr const char* kEarlierAlarmsSql =
    "CREATE TABLE alarms (rx_time TEXT NOT NULL, rx_unix_ms INTEGER, channel TEXT NOT NULL, "
    "value REAL NOT NULL, level TEXT NOT NULL, bound TEXT NOT NULL, "
    "UNIQUE (rx_time, channel, level, value));\n"
    "CREATE INDEX alarms_rx_unix_ms ON alarms (rx_unix_ms);\n";

TEST_F(AlarmsArchiveTest, ADatabaseOfAnEarlierLiveRunIsUpgradedAndItsLogsAddNothing) {
    // What this version makes of the two logs.
    const std::string made = dir.File("made.sqlite");
    // made.sqlite is the reference: the schema and rows this program writes for both logs.
    ASSERT_EQ(RunDecode({"--limits", limits, "--db", made, "--all", first, second}), 0)
        << err.str();
    // The same records and alarms as an earlier live run stored them: reception times without
    // " UTC", INTEGER times, alarms without their frame.
    const std::string db = dir.File("live.sqlite");
    // The records table is built from CreateTableSql with rx_unix_ms and obc_unix as INTEGER
    // instead of BIGINT. If either "column BIGINT" text were absent, find would return npos and
    // replace would throw std::out_of_range.
    std::string records = CreateTableSql();
    for (const char* column : {"rx_unix_ms", "obc_unix"}) {
        const std::string bigint = std::string(column) + " BIGINT";
        records.replace(records.find(bigint), bigint.size(), std::string(column) + " INTEGER");
    }
    // kEarlierAlarmsSql gives alarms no frame column and a UNIQUE key over rx_time, channel, level
    // and value. user_version is set to 1 for this schema.
    test::SqliteExecute(db, records + kEarlierAlarmsSql + "PRAGMA user_version = 1;");
    // Rows are copied from the reference, alarms without their frame. Each rx_time is then cut to
    // its first 23 characters, which drops the " UTC" suffix.
    test::SqliteExecute(
        db, "ATTACH '" + made + "' AS made;" +
                "INSERT INTO records SELECT * FROM made.records;"
                "INSERT INTO alarms SELECT rx_time, rx_unix_ms, channel, value, level, bound "
                "FROM made.alarms;"
                "UPDATE records SET rx_time = substr(rx_time, 1, 23);"
                "UPDATE alarms SET rx_time = substr(rx_time, 1, 23);");
    // Checks the setup itself: the stored time must now end at the milliseconds.
    ASSERT_EQ(test::SqliteRows(db, "SELECT rx_time FROM records LIMIT 1"),
              (Rows{{"2022-11-09 19:50:46.125"}}));

    // This run upgrades the database, then finds every record and alarm of both logs already
    // stored.
    ASSERT_EQ(RunDecode({"--limits", limits, "--db", db, "--all", first, second}), 0) << err.str();
    EXPECT_EQ(err.str(), "kestralix-decode: 0 of 8 records added to " + db +
                             "\nkestralix-decode: 0 alarms added to " + db + "\n");
    // Schema, column types, rows, indexes and integrity must all equal the reference. So the
    // upgrade must restore " UTC", the BIGINT columns and each alarm's frame.
    for (const std::string sql :
         {"PRAGMA user_version", "PRAGMA integrity_check",
          "SELECT name, type FROM pragma_table_info('records')",
          "SELECT name, type FROM pragma_table_info('alarms')",
          "SELECT * FROM records ORDER BY rowid", "SELECT * FROM alarms ORDER BY rowid",
          "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY name"}) {
        EXPECT_EQ(test::SqliteRows(db, sql), test::SqliteRows(made, sql)) << sql;
    }
    // 2 is the user_version of a database this program creates, the same as the reference's.
    EXPECT_EQ(test::SqliteRows(db, "PRAGMA user_version"), (Rows{{"2"}}));
}

TEST_F(AlarmsArchiveTest, WithoutLimitsNothingChanges) {
    const std::string db = dir.File("plain.sqlite");
    ASSERT_EQ(RunDecode({"--db", db, "--csv", dir.File("plain.csv"), first}), 0);
    // Without --limits, no alarms table is created at all.
    EXPECT_EQ(
        test::SqliteRows(db, "SELECT count(*) FROM sqlite_master WHERE name = 'alarms'")[0][0],
        "0");
    ASSERT_EQ(RunDecode({"--limits", limits, "--csv", dir.File("limits.csv"), first}), 0);
    // With --limits, the records CSV is byte for byte the same as without it.
    EXPECT_EQ(test::ReadBytes(dir.File("limits.csv")), test::ReadBytes(dir.File("plain.csv")));
}

TEST_F(AlarmsArchiveTest, FailOnSetsExitStatusThreeOnlyWhenTheLevelWasReached) {
    struct Case {
        std::vector<std::string> files;
        const char* failOn;
        int status;
    };
    const std::string warningOnly = dir.File("w.kss");
    // This log dips to 6900, below the warning range but above 6500. It reaches warning but never
    // critical.
    test::WriteBytes(warningOnly, SteppingLog({{7500, 600}, {6900, 600}, {7500, 600}}));
    const std::string quiet = dir.File("q.kss");
    // A single Solar X Volt reading of 400 stays short of min_violations = 2, so no alarm is
    // raised.
    test::WriteBytes(quiet, SteppingLog({{7500, 600}, {7600, 400}, {7500, 600}}));
    // first reaches critical with 6400, so both levels give status 3. Without --fail-on the status
    // is 0 even though alarms occur.
    const Case cases[] = {
        {{first}, "warning", 3},       {{first}, "critical", 3},       {{first}, nullptr, 0},
        {{warningOnly}, "warning", 3}, {{warningOnly}, "critical", 0}, {{quiet}, "warning", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--limits", limits, "--alarms", dir.File("x.csv")};
        if (c.failOn) args.insert(args.end(), {"--fail-on", c.failOn});
        args.insert(args.end(), c.files.begin(), c.files.end());
        SCOPED_TRACE(c.files[0] + " " + (c.failOn ? c.failOn : "-"));
        EXPECT_EQ(RunDecode(args), c.status) << err.str();
        // The outputs are written either way.
        EXPECT_TRUE(test::ReadBytes(dir.File("x.csv")).starts_with("record;"));
    }
}

TEST_F(AlarmsArchiveTest, RefusedLimitsFileOrOptionsWriteNothing) {
    test::WriteBytes(limits, "[Battery Volt]\nwarning = 8300..7000\n[Nope]\n");
    EXPECT_EQ(RunDecode({"--limits", limits, "--alarms", dir.File("x.csv"), first}), 1);
    EXPECT_EQ(err.str(), "kestralix-decode: " + limits +
                             ":2: the low end 8300 is above the high end 7000\n"
                             "kestralix-decode: " +
                             limits + ":3: unknown channel \"Nope\"\n");
    // Exit status 1, and no output file: only the constructor's three files remain.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.kss", "b.kss", "limits.ini"}));

    // A file without limits is said to be one, and refused where --fail-on needs them.
    test::WriteBytes(limits, "; nothing yet\n");
    // A file holding only a comment parses but sets no limits, and --fail-on refuses it with
    // status 1.
    EXPECT_EQ(RunDecode({"--limits", limits, "--fail-on", "warning", "--alarms", dir.File("x.csv"),
                         first}),
              1);
    EXPECT_EQ(err.str(), "kestralix-decode: " + limits +
                             " holds no limits: no channel can reach an alarm, so --fail-on "
                             "refuses it\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.kss", "b.kss", "limits.ini"}));
    // Without --fail-on, the same file is accepted with a notice, and the alarms output holds only
    // its header line.
    EXPECT_EQ(RunDecode({"--limits", limits, "--alarms", "-", first}), 0);
    EXPECT_EQ(err.str(),
              "kestralix-decode: " + limits + " holds no limits: no channel can reach an alarm\n");
    EXPECT_EQ(out.str(), kAlarmHeaderLine);

    // Option mistakes give status 2, a usage error, rather than the 1 of a refused file. The
    // checks use starts_with because the usage text follows the message.
    EXPECT_EQ(RunDecode({"--alarms", dir.File("x.csv"), first}), 2);
    EXPECT_TRUE(err.str().starts_with("kestralix-decode: --alarms needs --limits PATH\n"));
    EXPECT_EQ(RunDecode({"--limits", limits, "--fail-on", "bad", first}), 2);
    EXPECT_TRUE(
        err.str().starts_with("kestralix-decode: --fail-on needs warning or critical, "
                              "not bad\n"));
}

TEST_F(AlarmsArchiveTest, InfluxPointsCarryEachChangeBesideItsRecord) {
    // The server records each request body. The bodies are joined, and only the lines of the
    // kestralix_alarms measurement are kept.
    test::RecordingHttpServer server;
    ASSERT_EQ(RunDecode({"--limits", limits, "--influx", server.Url(), "--station", "GS 1", "--all",
                         first}),
              0)
        << err.str();
    std::string body;
    for (const std::string& part : server.Bodies()) body += part;
    std::string alarms;
    for (std::size_t start = 0; start < body.size();) {
        const std::size_t end = body.find('\n', start) + 1;
        // 17 is the length of "kestralix_alarms,", so a line counts only if the measurement name
        // is followed by its tags.
        if (body.compare(start, 17, "kestralix_alarms,") == 0)
            alarms += body.substr(start, end - start);
        start = end;
    }
    // Only a.kss is sent, so the points are kExpectedAlarms without its last row. level is an
    // integer field: 0 normal, 1 warning, 2 critical. The space in the station tag is escaped, and
    // each timestamp equals the alarm's rx_unix_ms.
    EXPECT_EQ(alarms,
              "kestralix_alarms,channel=solar_x_volt,station=GS\\ 1 level=1i,value=400 "
              "1668023448125\n"
              "kestralix_alarms,channel=battery_volt,station=GS\\ 1 level=1i,value=6999 "
              "1668023448125\n"
              "kestralix_alarms,channel=battery_volt,station=GS\\ 1 level=2i,value=6400 "
              "1668023449125\n"
              "kestralix_alarms,channel=solar_x_volt,station=GS\\ 1 level=0i,value=600 "
              "1668023450125\n"
              "kestralix_alarms,channel=battery_volt,station=GS\\ 1 level=1i,value=8350 "
              "1668023451125\n");
}

TEST_F(AlarmsArchiveTest, ARealInfluxServerHoldsTheChanges) {
    // Skipped where no influxd binary is available.
    if (!test::InfluxServer::Available()) GTEST_SKIP() << "influxd is not installed";
    test::InfluxServer server;
    ASSERT_TRUE(server.Running()) << server.Log();
    server.Query("", "CREATE DATABASE kestralix");
    for (int run = 0; run < 2; ++run) {  // the second run writes the same points again
        ASSERT_EQ(RunDecode({"--limits", limits, "--influx", server.WriteUrl("kestralix"),
                             "--station", "GS 1", first, second}),
                  0)
            << err.str();
    }
    // Both runs send the same points. InfluxDB replaces a point that has the same measurement,
    // tags and time, so there are still six changes.
    const Rows points = server.Query(
        "kestralix", "SELECT channel, station, level, value FROM kestralix_alarms ORDER BY time");
    ASSERT_EQ(points.size(), 7u) << "a header row and six changes";
    EXPECT_EQ(points[1], (std::vector<std::string>{"kestralix_alarms", "", "1668023448125",
                                                   "battery_volt", "GS 1", "1", "6999"}));
    // The last change is Battery Volt back to normal, from b.kss.
    EXPECT_EQ(points[6][3], "battery_volt");
    EXPECT_EQ(points[6][5], "0");
}

TEST_F(AlarmsArchiveTest, SuggestedLimitsReadBackAndTheSameDataNeverReachesCritical) {
    const std::string log = dir.File("random.kss");
    // 2000 random records, received from kFirstMillis on.
    test::WriteBytes(log, test::RandomTelemetryLog(2000, kFirstMillis));
    const std::string suggested = dir.File("suggested.ini");
    ASSERT_EQ(RunDecode({"--suggest-limits", suggested, log}), 0) << err.str();
    const std::string text = test::ReadBytes(suggested);
    EXPECT_TRUE(
        text.starts_with("; Limits suggested by kestralix-decode --suggest-limits from "
                         "2000 records of " +
                         log + "\r\n"))
        << text;
    // The suggested file must parse without errors and hold limits for channel index 14.
    const LimitsParse parse = ParseLimits(text);
    EXPECT_TRUE(parse.errors.empty());
    EXPECT_TRUE(parse.limits.channels[14]);
    // Over the same data the suggested critical ranges are never left but the warning ranges are,
    // so status 3 comes only with --fail-on warning.
    EXPECT_EQ(RunDecode({"--limits", suggested, "--fail-on", "critical", log}), 0) << err.str();
    EXPECT_EQ(RunDecode({"--limits", suggested, "--fail-on", "warning", log}), 3);
}

// A KISS server on 127.0.0.1 that sends `frames` one at a time to its first client, then
// closes the connection.
class OneShotKissServer {
public:
    explicit OneShotKissServer(std::vector<std::string> frames) {
        // ListenOnLoopback sets port_, which Address then reports.
        listener_ = test::ListenOnLoopback(1, port_);
        thread_ = std::thread([this, frames = std::move(frames)] {
            // Only the first connection is served. Each frame is written separately, 20 ms after
            // the one before.
            const int client = ::accept(listener_, nullptr, nullptr);
            for (const std::string& frame : frames) {
                // A failed accept or write stops the sending. Closing the connection then ends the
                // stream the client reads.
                if (client < 0 || ::write(client, frame.data(), frame.size()) < 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (client >= 0) ::close(client);
        });
    }
    // join waits for the thread, which blocks in accept until a client connects. Every user of
    // this server must therefore connect to it.
    ~OneShotKissServer() {
        thread_.join();
        ::close(listener_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1, port_ = 0;
    std::thread thread_;
};

TEST_F(AlarmsArchiveTest, LiveReceptionReportsEachChangeAsItHappens) {
    std::vector<std::string> frames;
    // Battery Volt per frame: normal, warning, critical, critical again (no change), then normal.
    // Solar X Volt stays at 600 throughout.
    for (const int battery : {7500, 6999, 6400, 6400, 7500}) {
        std::string frame = test::ZeroFrame();
        test::SetFrameBytes(frame, 34, {battery >> 8, battery & 0xFF});
        test::SetFrameBytes(frame, 15, {0x02, 0x58});  // Solar X Volt 600
        frames.push_back(test::KissDataFrame(frame));
    }
    OneShotKissServer kiss(frames);
    const std::string db = dir.File("live.sqlite");
    // The program runs as its own process, receiving live from the server. With --fail-on critical
    // its status is 3 once the stream ends.
    const test::ProgramRun run = test::RunDecodeProgram(
        {"--live", kiss.Address(), "--log-dir", dir.Path().string(), "--limits", limits, "--alarms",
         dir.File("alarms.csv"), "--db", db, "--fail-on", "critical"});
    EXPECT_EQ(run.status, 3) << run.err;

    // The file and standard error hold the same lines, with the live reception times.
    const std::string time = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} UTC";
    const std::string file = test::ReadBytes(dir.File("alarms.csv"));
    // Rows are numbered by record. Records 2, 3 and 5 are the three changes; record 4 repeats 6400
    // and writes nothing.
    EXPECT_TRUE(std::regex_match(file, std::regex("record;rx_time;channel;value;level;bound\r\n"
                                                  "2;" +
                                                  time +
                                                  ";Battery Volt;6999;warning;low\r\n"
                                                  "3;" +
                                                  time +
                                                  ";Battery Volt;6400;critical;low\r\n"
                                                  "5;" +
                                                  time + ";Battery Volt;7500;normal;\r\n")))
        << file;
    // Each alarm row is rebuilt as "alarm" plus its fields joined by ";". Standard error must hold
    // exactly those lines, then the critical notice.
    std::string reported;
    for (const auto& row : test::CsvRows(file)) {
        if (row[0] == "record") continue;
        std::string line;
        for (const std::string& field : row) line += (line.empty() ? "" : ";") + field;
        if (row.size() == 5) line += ";";  // the empty bound
        reported += "kestralix-decode: alarm " + line + "\n";
    }
    EXPECT_EQ(run.err, reported + "kestralix-decode: a channel reached critical\n");
    // The database holds the same three changes, with the channel key in place of the caption.
    EXPECT_EQ(
        test::SqliteRows(db, "SELECT channel, value, level, bound FROM alarms ORDER BY rowid"),
        (Rows{{"battery_volt", "6999", "warning", "low"},
              {"battery_volt", "6400", "critical", "low"},
              {"battery_volt", "7500", "normal", ""}}));
}

TEST_F(AlarmsArchiveTest, LiveUsageErrors) {
    // All four are refused with status 2: alarms to standard output during live reception,
    // --alarms or --fail-on without --limits, and a --fail-on level other than warning or
    // critical.
    const std::vector<std::vector<std::string>> cases = {
        {"--live", "127.0.0.1:9", "--limits", limits, "--alarms", "-"},
        {"--live", "127.0.0.1:9", "--alarms", dir.File("a.csv")},
        {"--live", "127.0.0.1:9", "--fail-on", "critical"},
        {"--live", "127.0.0.1:9", "--limits", limits, "--fail-on", "never"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(RunDecode(args), 2) << args.back();
    }
}

}  // namespace
}  // namespace kx
