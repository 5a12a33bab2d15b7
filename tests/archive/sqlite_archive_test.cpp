// The SQLite archive, on real database files: what it holds equals the CSV export, imports
// add each record once, and a failed import leaves the database as it was.

#include <gtest/gtest.h>

#include <sstream>

#include "app/headless_command.h"
#include "archive/sqlite_schema.h"
#include "archive_test_support.h"
#include "decode/clock.h"
#include "decode_command_runner.h"
#include "sources/kiss_log_reader.h"

namespace kx {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The table and indexes as the first release made them (layout 0, user_version 0): two
// columns named after caption slips.
constexpr const char* kLayout0Sql =
    "CREATE TABLE records (rx_time TEXT NOT NULL, rx_unix_ms INTEGER, obc_time TEXT NOT NULL, "
    "obc_unix INTEGER, frame BLOB NOT NULL, "
    "proc_time REAL, solar_x_volt REAL, solar_y_volt REAL, solar_x_curr REAL, "
    "solar_y_curr REAL, eps_boot_cause REAL, mppt_x_temp REAL, mppt_y_temp REAL, "
    "eps_board_temp REAL, battery_1_temp REAL, battery_2_temp REAL, "
    "battery_3_temp REAL, tot_solar_curr REAL, tot_system_curr REAL, "
    "battery_volt REAL, status_eps_out REAL, pa_temp REAL, trx_tx_count REAL, "
    "trx_rx_count REAL, last_rssi REAL, obc_boot_cout REAL, radio_boot_count REAL, "
    "eps_boot_count REAL, pkts_from_pl REAL, pkts_to_pl REAL, sw_status REAL, "
    "heater_status REAL, obc_temp REAL, gyroscope_x REAL, gyroscope_y REAL, "
    "gyroscope_z REAL, magn_x REAL, magn_y REAL, magn_z REAL, "
    "solar_plus_x_temp REAL, solar_plus_y_temp REAL, solar_minus_x_temp REAL, "
    "solar_minus_y_temp REAL, coarse_sun_plus_x REAL, coarse_sun_plus_y REAL, "
    "coarse_sun_plus_z REAL, coarse_sun_minus_x REAL, gps_status REAL, "
    "gps_fix_time REAL, gps_latitude REAL, gps_longitude REAL, gps_altitude REAL, "
    "sminus_band_tx_count REAL, antenna_status REAL, acs_state_flag REAL, "
    "acs_param_flag REAL, transponder_status REAL, UNIQUE (rx_time, frame));\n"
    "CREATE INDEX records_rx_unix_ms ON records (rx_unix_ms);\n"
    "CREATE INDEX records_obc_unix ON records (obc_unix);\n";

// `first` holds 42 records: the untimed frame, 40 telemetry frames and the 105-byte frame behind
// the binary timestamp frame, which is not a record itself. `second` holds 25 records, 67 in all.
class SqliteArchiveTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    SqliteArchiveTest() {
        // Frames behind text and binary timestamp frames, and frames before any timestamp.
        std::string noTime = test::ZeroFrame();
        // Sets the on-board time of the untimed record; HoldsWhatTheCsvExportHolds checks its
        // obc_time and obc_unix.
        test::SetFrameBytes(noTime, 9, {0x63, 0x6B, 0xA9, 0x00});
        test::SetChannelRaw(noTime, ChannelIndexOf("gyroscope_x"), -100);  // -1 deg/s
        test::WriteBytes(first, test::KissDataFrame(noTime) +
                                    test::RandomTelemetryLog(40, 1680336930125, 250) +
                                    test::BinaryTimestampFrame(1680340000000) +
                                    test::KissDataFrame(std::string(105, '\x11')));
        // 25 frames 1000 ms apart, far from `first`'s times, so no record is shared between the
        // two files.
        test::WriteBytes(second, test::RandomTelemetryLog(25, 1690000000000, 1000, 99));
    }

    // Counts rows in the fixture's `db`; Columns and Version take any path so two databases can be
    // compared.
    Rows Count() { return test::SqliteRows(db, "SELECT count(*) FROM records"); }
    Rows Columns(const std::string& path) {
        return test::SqliteRows(path, "SELECT name, type FROM pragma_table_info('records')");
    }
    Rows Version(const std::string& path) { return test::SqliteRows(path, "PRAGMA user_version"); }

    // `db` as the first release left it after importing `first`.
    void MakeLayout0DatabaseOfFirst() {
        const std::string fresh = dir.File("fresh.sqlite");
        // Imports `first` into a separate file with this program so its rows can be copied under
        // the old table.
        ASSERT_EQ(RunDecode({"--all", "--db", fresh, first}), 0) << err.str();
        test::SqliteExecute(db, kLayout0Sql);
        // SELECT * copies by position, so this works only while both tables have the same number
        // and order of columns.
        test::SqliteExecute(db, "ATTACH '" + fresh + "' AS fresh;" +
                                    "INSERT INTO records SELECT * FROM fresh.records;");
        ASSERT_EQ(Count(), (Rows{{"42"}}));
        // user_version stays 0 because the old table SQL never sets it.
        ASSERT_EQ(Version(db), (Rows{{"0"}}));
    }

    // `dir` must be declared before the paths: members are initialized in declaration order, and
    // the paths and the constructor body use it.
    test::TempDir dir;
    std::string first = dir.File("a.kss"), second = dir.File("b.kss");
    std::string db = dir.File("archive.sqlite");
};

TEST_F(SqliteArchiveTest, HoldsWhatTheCsvExportHolds) {
    ASSERT_EQ(RunDecode({"--all", "--db", db, "--csv", dir.File("all.csv"), "--log",
                         dir.File("all.log"), first, second}),
              0)
        << err.str();
    // The whole of standard error is this one line.
    EXPECT_EQ(err.str(), "kestralix-decode: 67 of 67 records added to " + db + "\n");

    std::string columns = "rx_time";
    // rx_time and then the channel keys in table order, the order the CSV is expected to use.
    for (const ChannelDef& channel : kChannelTable) columns += std::string(", ") + channel.key;
    const Rows stored = test::SqliteRows(db, "SELECT " + columns + " FROM records ORDER BY rowid");
    Rows csv = test::CsvRows(test::ReadBytes(dir.File("all.csv")));
    // Row 0 of the CSV is its header.
    csv.erase(csv.begin());  // the header
    EXPECT_EQ(stored, csv);

    // The frame as the session log shows it, and the times as numbers.
    const Rows frames = test::SqliteRows(
        db,
        "SELECT rx_time, hex(frame), rx_unix_ms, obc_time, obc_unix FROM records ORDER BY rowid");
    const auto logLines = test::LogLines(test::ReadBytes(dir.File("all.log")));
    std::vector<std::string> decodedLines;
    for (const std::string& line : logLines) {
        // Decoded-frame lines in the session log are "rx_time | hex frame"; other lines are
        // skipped.
        if (line.find(" | ") != std::string::npos) decodedLines.push_back(line);
    }
    ASSERT_EQ(frames.size(), decodedLines.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i][0] + " | " + frames[i][1], decodedLines[i]);
        const auto rx = TimeTextUnixMillis(frames[i][0]);
        // rx_unix_ms must be the parsed rx_time, or NULL where no time parses.
        EXPECT_EQ(frames[i][2], rx ? std::to_string(*rx) : "NULL") << frames[i][0];
    }
    EXPECT_EQ(frames[0][0], "");  // before any timestamp frame
    EXPECT_EQ(frames[0][2], "NULL");
    EXPECT_EQ(frames[0][3], "2022-11-09 13:20:00");
    EXPECT_EQ(frames[0][4], "1668000000");
    // Index 41 is the 42nd record of `first`, the 105-byte frame.
    EXPECT_EQ(frames[41][0], "2023-04-01 09:06:40");  // the binary timestamp frame
    EXPECT_EQ(frames[41][2], "1680340000000");
    EXPECT_EQ(frames[41][1].size(), 210u);  // 105 frame bytes
}

TEST_F(SqliteArchiveTest, HoldsTheValuesTheCsvShowsSoThatAQueryForThemFindsThem) {
    // Magn Y's scaling makes raw 9456 -12039.999999999998, which the CSV shows as -12040.
    std::string frame = test::ZeroFrame();
    test::SetChannelRaw(frame, ChannelIndexOf("magn_y"), 9456);
    test::WriteBytes(first, TimestampFrame("2022-11-09 07:53:16.560") + test::KissDataFrame(frame));
    ASSERT_EQ(RunDecode({"--all", "--db", db, "--csv", dir.File("a.csv"), first, second}), 0)
        << err.str();
    EXPECT_NE(test::ReadBytes(dir.File("a.csv")).find(";-12040;"), std::string::npos);
    // The exact -12040 is found, so the database holds the rounded value the CSV shows, not the
    // raw scaled double.
    EXPECT_EQ(test::SqliteRows(db, "SELECT count(*) FROM records WHERE magn_y = -12040"),
              (Rows{{"1"}}));

    // Every value, read back exactly (quote() gives every digit), is the CSV's number.
    std::string columns = "quote(rx_time)";
    for (const ChannelDef& channel : kChannelTable)
        columns += std::string(", quote(") + channel.key + ")";
    const Rows stored = test::SqliteRows(db, "SELECT " + columns + " FROM records ORDER BY rowid");
    Rows csv = test::CsvRows(test::ReadBytes(dir.File("a.csv")));
    csv.erase(csv.begin());
    ASSERT_EQ(stored.size(), csv.size());
    for (std::size_t row = 0; row < csv.size(); ++row) {
        // Column 0 is rx_time, so channel i - 1 belongs to column i.
        for (std::size_t i = 1; i < csv[row].size(); ++i) {
            EXPECT_EQ(std::stod(stored[row][i]), std::stod(csv[row][i]))
                << kChannelTable[i - 1].key << " " << stored[row][i] << " " << csv[row][i];
        }
    }
}

TEST_F(SqliteArchiveTest, TableColumnsIndexesAndTypesAreAsDocumented) {
    ASSERT_EQ(RunDecode({"--all", "--db", db, second}), 0);
    const Rows info = test::SqliteRows(db, "SELECT name, type FROM pragma_table_info('records')");
    // Five fixed columns, then one per channel.
    ASSERT_EQ(info.size(), 5u + kChannelCount);
    // BIGINT: readers that take INTEGER for 32 bits (GDAL) read the times whole.
    const Rows times = {{"rx_time", "TEXT"},
                        {"rx_unix_ms", "BIGINT"},
                        {"obc_time", "TEXT"},
                        {"obc_unix", "BIGINT"},
                        {"frame", "BLOB"}};
    // The five fixed columns come first, in this order.
    EXPECT_TRUE(std::equal(times.begin(), times.end(), info.begin()));
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        EXPECT_EQ(info[5 + i], (std::vector<std::string>{kChannelTable[i].key, "REAL"}));
    }
    const Rows indexes = test::SqliteRows(
        db,
        "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    EXPECT_EQ(indexes, (Rows{{"records_obc_unix"}, {"records_rx_unix_ms"}}));
    // typeof shows the storage class actually written, not just the declared type.
    EXPECT_EQ(test::SqliteRows(db,
                               "SELECT typeof(solar_plus_x_temp), typeof(rx_unix_ms), "
                               "typeof(frame) FROM records LIMIT 1"),
              (Rows{{"real", "integer", "blob"}}));
}

TEST_F(SqliteArchiveTest, UpgradesADatabaseOfTheFirstLayoutInPlace) {
    MakeLayout0DatabaseOfFirst();
    ASSERT_EQ(RunDecode({"--all", "--db", db, first, second}), 0) << err.str();
    // `first`'s 42 records are already there, so only `second`'s 25 of the 67 are added.
    EXPECT_EQ(err.str(), "kestralix-decode: 25 of 67 records added to " + db + "\n");
    EXPECT_EQ(Version(db), (Rows{{"2"}}));
    // The upgrade must leave a database that passes SQLite's integrity check.
    EXPECT_EQ(test::SqliteRows(db, "PRAGMA integrity_check"), (Rows{{"ok"}}));

    // The same table, rows and indexes as a database made by this version.
    const std::string made = dir.File("made.sqlite");
    ASSERT_EQ(RunDecode({"--all", "--db", made, first, second}), 0) << err.str();
    EXPECT_EQ(Version(made), (Rows{{"2"}}));
    // An upgraded database must match one made from scratch in columns, rows and indexes.
    EXPECT_EQ(Columns(db), Columns(made));
    const std::string all = "SELECT * FROM records ORDER BY rowid";
    EXPECT_EQ(test::SqliteRows(db, all), test::SqliteRows(made, all));
    const std::string indexes =
        "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY name";
    EXPECT_EQ(test::SqliteRows(db, indexes), test::SqliteRows(made, indexes));
    // More than one distinct value in each renamed column shows that its data came across from the
    // old column rather than being left empty.
    EXPECT_EQ(test::SqliteRows(db,
                               "SELECT count(DISTINCT obc_boot_count) > 1, "
                               "count(DISTINCT s_band_tx_count) > 1 FROM records"),
              (Rows{{"1", "1"}}));
}

TEST_F(SqliteArchiveTest, AFailedImportKeepsTheFirstLayoutAsItWas) {
    MakeLayout0DatabaseOfFirst();
    const Rows columns = Columns(db);
    // The trigger aborts every insert, so the upgrade and the import must roll back together.
    test::SqliteExecute(db,
                        "CREATE TRIGGER refuse BEFORE INSERT ON records "
                        "BEGIN SELECT RAISE(ABORT, 'the disk says no'); END;");
    EXPECT_EQ(RunDecode({"--all", "--db", db, second}), 1);
    EXPECT_NE(err.str().find("the disk says no"), std::string::npos) << err.str();
    EXPECT_EQ(Columns(db), columns);
    // Still layout 0 and 42 rows: nothing of the upgrade stayed.
    EXPECT_EQ(Version(db), (Rows{{"0"}}));
    EXPECT_EQ(Count(), (Rows{{"42"}}));
}

TEST_F(SqliteArchiveTest, RefusesADatabaseOfANewerLayout) {
    ASSERT_EQ(RunDecode({"--all", "--db", db, first}), 0);
    // A layout above the 2 this program knows.
    test::SqliteExecute(db, "PRAGMA user_version = 3");
    EXPECT_EQ(RunDecode({"--all", "--db", db, second}), 1);
    EXPECT_NE(err.str().find("database " + db +
                             ": made by a newer version of this program (layout 3; this "
                             "version knows layouts up to 2)"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(Count(), (Rows{{"42"}}));
    // A refused database is not changed, not even its user_version.
    EXPECT_EQ(Version(db), (Rows{{"3"}}));
}

TEST_F(SqliteArchiveTest, ImportingTheSameFilesAgainAddsNothing) {
    ASSERT_EQ(RunDecode({"--all", "--db", db, first}), 0);
    EXPECT_EQ(Count(), (Rows{{"42"}}));
    ASSERT_EQ(RunDecode({"--all", "--db", db, first}), 0);
    // Each of the 42 records already exists by (rx_time, frame), so none is added.
    EXPECT_EQ(err.str(), "kestralix-decode: 0 of 42 records added to " + db + "\n");
    ASSERT_EQ(RunDecode({"--all", "--db", db, second, first}), 0);
    // File order does not matter: `second`'s 25 are added and `first`'s 42 skipped.
    EXPECT_EQ(err.str(), "kestralix-decode: 25 of 67 records added to " + db + "\n");
    EXPECT_EQ(Count(), (Rows{{"67"}}));
}

TEST_F(SqliteArchiveTest, AFailedImportLeavesTheDatabaseAsItWas) {
    ASSERT_EQ(RunDecode({"--all", "--db", db, first}), 0);
    // The database refuses the 10th record of the next run.
    test::SqliteExecute(db,
                        "CREATE TRIGGER refuse BEFORE INSERT ON records "
                        "WHEN (SELECT count(*) FROM records) >= 51 "
                        "BEGIN SELECT RAISE(ABORT, 'the disk says no'); END;");
    const std::string csv = dir.File("b.csv");
    EXPECT_EQ(RunDecode({"--all", "--db", db, "--csv", csv, second}), 1);
    EXPECT_NE(err.str().find("cannot add a record to database " + db + ": the disk says no"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("nothing was written"), std::string::npos) << err.str();
    // The run's transaction was rolled back: the 9 inserted rows are gone too.
    EXPECT_EQ(Count(), (Rows{{"42"}}));
    // The CSV is not written either when the database import fails.
    EXPECT_FALSE(std::filesystem::exists(csv));

    // A database that cannot be written at all.
    test::WriteBytes(dir.File("not-a-db.sqlite"), std::string(4096, 'x'));
    // A file of 4096 'x' bytes is refused by SQLite when opened.
    EXPECT_EQ(RunDecode({"--all", "--db", dir.File("not-a-db.sqlite"), second}), 1);
    EXPECT_NE(err.str().find("file is not a database"), std::string::npos) << err.str();
}

// The table as this program makes it, with `change` applied to its statement.
std::string TableSql(const std::string& from, const std::string& to) {
    // Replaces the first match of `from` in the program's own CREATE TABLE text; if there is none
    // the test records a failure naming the text.
    std::string sql = CreateTableSql();
    const auto at = sql.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return sql.replace(at, from.size(), to);
}

TEST_F(SqliteArchiveTest, ARowThatARuleOfTheTableRefusesFailsTheImport) {
    // Only a record already there is skipped; a row that any other rule refuses is an error.
    const struct {
        std::string rule;
        std::string reason;
    } cases[] = {
        {"CONSTRAINT early_only CHECK (rx_unix_ms < 1680336935000)",
         "CHECK constraint failed: early_only"},
        {"CHECK (rx_unix_ms NOT NULL)", "CHECK constraint failed: rx_unix_ms NOT NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // Each case starts from a new database file holding the changed table.
        std::filesystem::remove(db);
        // The extra rule goes after the UNIQUE line, which then needs a trailing comma.
        test::SqliteExecute(db, TableSql("    UNIQUE (rx_time, frame)\n",
                                         "    UNIQUE (rx_time, frame),\n    " + c.rule + "\n"));
        const std::string csv = dir.File("a.csv");
        EXPECT_EQ(RunDecode({"--all", "--db", db, "--csv", csv, first}), 1);
        EXPECT_NE(err.str().find("cannot add a record to database " + db + ": " + c.reason),
                  std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find("nothing was written"), std::string::npos) << err.str();
        EXPECT_EQ(Count(), (Rows{{"0"}}));  // the run's transaction was rolled back
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
}

TEST_F(SqliteArchiveTest, ATableWithoutTheUniqueRuleGetsItOrIsRefused) {
    // A table like the program's but without the UNIQUE rule.
    test::SqliteExecute(db, TableSql(",\n    UNIQUE (rx_time, frame)\n", "\n"));
    ASSERT_EQ(RunDecode({"--all", "--db", db, first}), 0) << err.str();
    EXPECT_EQ(err.str(), "kestralix-decode: 42 of 42 records added to " + db +
                             "\nkestralix-decode: the records table of " + db +
                             " had no UNIQUE (rx_time, frame) rule; it was added as the index "
                             "records_rx_time_frame, so that records already there are not "
                             "added again\n");
    ASSERT_EQ(RunDecode({"--all", "--db", db, first}), 0) << err.str();
    // The index added on the first run now keeps the same 42 records from being added again.
    EXPECT_EQ(err.str(), "kestralix-decode: 0 of 42 records added to " + db + "\n");
    EXPECT_EQ(Count(), (Rows{{"42"}}));

    // A table that already holds a record twice cannot get the rule: refused, left as it was.
    test::SqliteExecute(db,
                        "DROP INDEX records_rx_time_frame;"
                        "INSERT INTO records SELECT * FROM records LIMIT 1;");
    EXPECT_EQ(RunDecode({"--all", "--db", db, second}), 1);
    EXPECT_NE(err.str().find("the records table of database " + db +
                             " has no UNIQUE (rx_time, frame) rule and cannot get one: UNIQUE "
                             "constraint failed: records.rx_time, records.frame"),
              std::string::npos)
        << err.str();
    // 42 + 1 duplicate = 43: the refused run added nothing.
    EXPECT_EQ(Count(), (Rows{{"43"}}));
}

TEST_F(SqliteArchiveTest, AnExistingFileThatIsNoDatabaseIsRefusedWhateverItsSize) {
    // One byte, 15 bytes, 4096 bytes, and the 15-character header text without the NUL that ends a
    // real SQLite header; each is refused.
    for (const std::string& bytes : {std::string("x"), std::string(15, 'x'), std::string(4096, 'x'),
                                     std::string("SQLite format 3")}) {
        SCOPED_TRACE(bytes.size());
        test::WriteBytes(db, bytes);
        EXPECT_EQ(RunDecode({"--all", "--db", db, second}), 1);
        EXPECT_NE(err.str().find("file is not a database"), std::string::npos) << err.str();
        // A refused file keeps its bytes.
        EXPECT_EQ(test::ReadBytes(db), bytes);
    }
    // An empty file becomes the database.
    test::WriteBytes(db, "");
    EXPECT_EQ(RunDecode({"--all", "--db", db, second}), 0) << err.str();
    EXPECT_EQ(Count(), (Rows{{"25"}}));
}

}  // namespace
}  // namespace kx
