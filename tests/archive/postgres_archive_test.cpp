// The PostgreSQL archive against a real server made by the test (postgres_test_support.h):
// the same tables, types and values as the SQLite archive, imports that add each record
// once, four stations importing at once with --dedupe, the URL forms without the password
// shown, the layout rules, archives read back with --from-db, and derived channels in the same
// table `derived` as in SQLite.

#include <gtest/gtest.h>

#include <map>

#include "archive_test_support.h"
#include "decode_command_runner.h"
#include "postgres_test_support.h"

namespace kx {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Args = std::vector<std::string>;

constexpr std::int64_t kT0 = 1668023446125;  // 2022-11-09 19:50:46.125 UTC

class PostgresArchiveTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    void SetUp() override {
        ASSERT_TRUE(Server().Running()) << "PostgreSQL did not start:\n" << Server().Log();
        url = Server().NewDatabase();
    }
    static test::PostgresServer& Server() { return test::SharedPostgres(); }

    // The test's database as messages show it.
    std::string Shown() const {
        return "postgresql://127.0.0.1:" + std::to_string(Server().Port()) + "/" + Name();
    }
    std::string Name() const { return url.substr(url.rfind('/') + 1); }
    long Count(const std::string& table) const {
        return std::stol(test::PostgresRows(url, "SELECT count(*) FROM " + table)[0][0]);
    }

    test::TempDir dir;
    std::string url;
};

// The PostgreSQL type of each SQLite column type.
const std::map<std::string, std::string> kTypeOf = {{"TEXT", "text"},
                                                    {"INTEGER", "bigint"},
                                                    {"BIGINT", "bigint"},
                                                    {"REAL", "double precision"},
                                                    {"BLOB", "bytea"}};

// Both archives' table `table`: the same columns with each SQLite type's PostgreSQL type, and
// the same rows.
void ExpectTheSameTable(const std::string& sqlite, const std::string& url,
                        const std::string& table) {
    SCOPED_TRACE(table);
    const Rows columns =
        test::SqliteRows(sqlite, "SELECT name, type FROM pragma_table_info('" + table + "')");
    std::map<std::string, std::string> postgresType;
    for (const auto& row :
         test::PostgresRows(url,
                            "SELECT column_name, data_type FROM information_schema.columns WHERE "
                            "table_name = '" +
                                table + "'")) {
        postgresType[row[0]] = row[1];
    }
    std::string list;
    for (const auto& column : columns) {
        EXPECT_EQ(postgresType[column[0]], kTypeOf.at(column[1])) << column[0];
        list += (list.empty() ? "" : ", ") + ("\"" + column[0] + "\"");
    }
    const std::string select = "SELECT " + list + " FROM " + table + " ORDER BY " + list;
    const Rows expected = test::SqliteRows(sqlite, select);
    EXPECT_GT(expected.size(), 0u);
    EXPECT_EQ(test::PostgresRows(url, select), expected);
}

TEST_F(PostgresArchiveTest, HoldsTheSqliteArchivesTablesTypesAndValues) {
    const std::string sqlite = dir.File("sample.sqlite");
    const std::string sample = std::string(KX_SAMPLE_DATA_DIR) + "/sample.kss";
    ASSERT_EQ(
        RunDecode({"--all", "--limits", std::string(KX_SAMPLE_DATA_DIR) + "/sample_limits.ini",
                   "--dedupe", "5", "--station", "gs", "--db", sqlite, "--db", url, sample}),
        0)
        << err.str();
    EXPECT_NE(err.str().find(" records added to " + Shown()), std::string::npos) << err.str();
    for (const std::string table : {"records", "receptions", "alarms"}) {
        ExpectTheSameTable(sqlite, url, table);
    }
    // Dashboards get the reception time as a timestamp beside it.
    EXPECT_EQ(test::PostgresRows(url,
                                 "SELECT count(*) FROM records WHERE rx_at IS DISTINCT FROM "
                                 "to_timestamp(rx_unix_ms / 1000.0)"),
              (Rows{{"0"}}));
}

TEST_F(PostgresArchiveTest, DerivedChannelsGoIntoTheSqliteArchivesTableDerived) {
    const std::string sqlite = dir.File("derived.sqlite");
    const std::string sample = std::string(KX_SAMPLE_DATA_DIR) + "/sample.kss";
    const std::string channels = dir.File("channels.ini"), limits = dir.File("limits.ini");
    // A key that is an SQL word, and a channel without a value where the transponder is UNDEF.
    test::WriteBytes(channels,
                     "[Power]\nformula = battery_volt * tot_system_curr / 1000\ndecimals = 2\n"
                     "[Sort Order]\nkey = order\nformula = power > 1000 ? 2 : 1\ndecimals = 0\n"
                     "[Transponder Tens]\nformula = transponder_status * 10\n");
    test::WriteBytes(limits, "[Power]\nwarning = ..2000\n");
    const Args run = {"--all", "--channels", channels, "--limits", limits,
                      "--db",  sqlite,       "--db",   url,        sample};
    ASSERT_EQ(RunDecode(run), 0) << err.str();
    for (const std::string table : {"derived", "alarms"}) ExpectTheSameTable(sqlite, url, table);
    EXPECT_NE(test::PostgresRows(url, "SELECT count(*) FROM alarms WHERE channel = 'power'"),
              (Rows{{"0"}}))
        << "alarms on a derived channel name it by its key";
    EXPECT_NE(
        test::PostgresRows(url, "SELECT count(*) FROM derived WHERE transponder_tens IS NULL"),
        (Rows{{"0"}}));
    // One plain query joins each record to its derived values.
    const long records = Count("records");
    EXPECT_EQ(test::PostgresRows(url,
                                 "SELECT count(*) FROM records JOIN derived USING (rx_time, frame) "
                                 "WHERE \"order\" = (CASE WHEN power > 1000 THEN 2 ELSE 1 END)"),
              (Rows{{std::to_string(records)}}));

    // Imported again with another channels file: a column for the new key, the records' rows
    // brought up to date, the earlier columns kept; SQLite does the same.
    test::WriteBytes(channels, "[Half Volt]\nformula = battery_volt / 2\n");
    const Args again = {"--all", "--channels", channels, "--db", sqlite, "--db", url, sample};
    ASSERT_EQ(RunDecode(again), 0) << err.str();
    EXPECT_NE(err.str().find("0 of " + std::to_string(records) + " records added to " + Shown()),
              std::string::npos)
        << err.str();
    ExpectTheSameTable(sqlite, url, "derived");
    EXPECT_EQ(test::PostgresRows(url,
                                 "SELECT count(*) FROM records JOIN derived USING (rx_time, frame) "
                                 "WHERE half_volt * 2 = battery_volt AND power IS NOT NULL"),
              (Rows{{std::to_string(records)}}));
}

TEST_F(PostgresArchiveTest, AddsEachRecordOnceWhateverWasImportedBefore) {
    const std::string a = dir.File("a.kss"), b = dir.File("b.kss");
    test::WriteBytes(a, test::RandomTelemetryLog(300, kT0, 1000, 5));
    test::WriteBytes(b, test::RandomTelemetryLog(400, kT0 + 1000000, 1000, 6));
    ASSERT_EQ(RunDecode({"--all", "--db", url, a}), 0) << err.str();
    EXPECT_NE(err.str().find("300 of 300 records added to " + Shown()), std::string::npos)
        << err.str();
    // The records of a are there already: only b's are added, and then none.
    ASSERT_EQ(RunDecode({"--all", "--db", url, a, b}), 0) << err.str();
    EXPECT_NE(err.str().find("400 of 700 records added"), std::string::npos) << err.str();
    ASSERT_EQ(RunDecode({"--all", "--db", url, a, b}), 0) << err.str();
    EXPECT_NE(err.str().find("0 of 700 records added"), std::string::npos) << err.str();
    // The same rows as both files imported into a new database at once.
    const std::string fresh = Server().NewDatabase();
    ASSERT_EQ(RunDecode({"--all", "--db", fresh, a, b}), 0) << err.str();
    const std::string all = "SELECT * FROM records ORDER BY rx_time, frame";
    EXPECT_EQ(test::PostgresRows(url, all), test::PostgresRows(fresh, all));
    EXPECT_EQ(Count("records"), 700);
}

TEST_F(PostgresArchiveTest, FourStationsImportingAtOnceKeepEachTransmissionOnce) {
    // Each station heard the same 12,000 transmissions (more than a batch), a few hundred
    // milliseconds apart from the others, and 50 of its own.
    constexpr int kShared = 12000, kOwn = 50, kStations = 4;
    const std::string channels = dir.File("channels.ini");
    test::WriteBytes(channels, "[Half Volt]\nformula = battery_volt / 2\n");
    std::vector<std::unique_ptr<test::RunningProgram>> runs;
    for (int k = 0; k < kStations; ++k) {
        std::vector<std::int64_t> times;
        for (int n = 0; n < kShared; ++n) times.push_back(kT0 + n * 2000LL + k * 300 + n % 7);
        const std::string log = dir.File("station" + std::to_string(k) + ".kss");
        test::WriteBytes(
            log, test::RandomTelemetryLogAt(times, 21) +
                     test::RandomTelemetryLog(kOwn, kT0 + 100000000LL + k * 1000000, 1000, 40 + k));
        runs.push_back(std::make_unique<test::RunningProgram>(
            Args{"--all", "--dedupe", "1", "--station", "S" + std::to_string(k), "--channels",
                 channels, "--db", url, log}));
    }
    for (auto& run : runs) {
        const test::ProgramRun done = run->Wait();
        EXPECT_EQ(done.status, 0) << done.err;
    }
    EXPECT_EQ(Count("records"), kShared + kStations * kOwn);
    EXPECT_EQ(test::PostgresRows(url,
                                 "SELECT count(*) FROM (SELECT frame FROM records GROUP BY "
                                 "frame HAVING count(*) > 1) AS twice"),
              (Rows{{"0"}}));
    // Every station's every reception, each naming an archived record.
    Rows expected;
    for (int k = 0; k < kStations; ++k) {
        expected.push_back({"S" + std::to_string(k), std::to_string(kShared + kOwn)});
    }
    EXPECT_EQ(test::PostgresRows(url,
                                 "SELECT station, count(*) FROM receptions c JOIN records r ON "
                                 "r.rx_time = c.record_rx_time AND r.frame = c.frame "
                                 "GROUP BY station ORDER BY station"),
              expected);
    EXPECT_EQ(Count("receptions"), kStations * (kShared + kOwn));
    // A record that turned out to be another station's reception leaves no derived row.
    EXPECT_EQ(test::PostgresRows(url,
                                 "SELECT count(*), count(r.rx_time) FROM derived d LEFT JOIN "
                                 "records r USING (rx_time, frame)"),
              (Rows{{std::to_string(Count("records")), std::to_string(Count("records"))}}));
}

TEST_F(PostgresArchiveTest, PassesCountTheStationsOfTheDatabase) {
    std::vector<std::int64_t> a, b;
    for (int n = 0; n < 20; ++n) {
        a.push_back(kT0 + n * 10000LL);
        b.push_back(kT0 + n * 10000LL + 1200);
    }
    test::WriteBytes(dir.File("a.kss"), test::RandomTelemetryLogAt(a, 3));
    test::WriteBytes(dir.File("b.kss"), test::RandomTelemetryLogAt(b, 3));
    ASSERT_EQ(RunDecode({"--db", url, "--station", "A", "--dedupe", "5", dir.File("a.kss")}), 0)
        << err.str();
    ASSERT_EQ(RunDecode({"--db", url, "--station", "B", "--dedupe", "5", "--passes", "-",
                         dir.File("b.kss")}),
              0)
        << err.str();
    const Rows passes = test::CsvRows(out.str());
    ASSERT_EQ(passes.size(), 2u) << out.str();
    EXPECT_EQ(passes[1].back(), "2") << out.str();
    EXPECT_EQ(Count("records"), 20);
    EXPECT_EQ(Count("receptions"), 40);
}

TEST_F(PostgresArchiveTest, TakesEveryUrlFormAndNeverShowsThePassword) {
    const std::string log = dir.File("a.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(20, kT0));
    const std::string port = std::to_string(Server().Port());
    std::string socket;  // the socket folder, percent-encoded as a URL's host
    for (const char c : Server().SocketFolder())
        socket += c == '/' ? std::string("%2F") : std::string(1, c);
    const std::string database = Name();
    const struct {
        std::string url;
        std::string shown;
    } forms[] = {
        {url, Shown()},
        {"postgres://kx@127.0.0.1:" + port + "/" + database,
         "postgres://127.0.0.1:" + port + "/" + database},
        {"postgresql://kx@" + socket + ":" + port + "/" + database,
         "postgresql://" + socket + ":" + port + "/" + database},
        {"postgresql:///" + database + "?host=" + Server().SocketFolder() + "&port=" + port +
             "&user=kx",
         "postgresql:///" + database},
    };
    bool first = true;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.url);
        ASSERT_EQ(RunDecode({"--all", "--db", form.url, log}), 0) << err.str();
        EXPECT_NE(err.str().find((first ? "20" : "0") + std::string(" of 20 records added to ") +
                                 form.shown + "\n"),
                  std::string::npos)
            << err.str();
        first = false;
    }
    // A server that is not there: its URL without user and password, and PGPASSWORD unseen.
    const int closed = test::FreeLocalPort();
    const test::ProgramRun run =
        test::RunDecodeProgram({"--all", "--db",
                                "postgresql://kx:s3cret-word@127.0.0.1:" + std::to_string(closed) +
                                    "/x?sslmode=disable&password=s3cret-word",
                                log},
                               {"PGPASSWORD=s3cret-pgpassword"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.err.find("cannot connect to postgresql://127.0.0.1:" + std::to_string(closed) + "/x: "),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
}

TEST_F(PostgresArchiveTest, RefusesANewerOrForeignLayoutWithNothingChanged) {
    const std::string log = dir.File("a.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(5, kT0));
    test::PostgresExecute(url,
                          "CREATE TABLE kestralix_layout (version bigint NOT NULL);"
                          "INSERT INTO kestralix_layout VALUES (99)");
    EXPECT_EQ(RunDecode({"--all", "--db", url, log}), 1);
    EXPECT_NE(err.str().find("database " + Shown() +
                             ": made by a newer version of this program (layout 99"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(test::PostgresRows(url, "SELECT to_regclass('records') IS NULL"), (Rows{{"t"}}));

    const std::string foreign = Server().NewDatabase();
    test::PostgresExecute(foreign, "CREATE TABLE records (id integer)");
    EXPECT_EQ(RunDecode({"--all", "--db", foreign, log}), 1);
    EXPECT_NE(err.str().find("its table records was not made by this program"), std::string::npos)
        << err.str();
    EXPECT_EQ(test::PostgresRows(foreign, "SELECT to_regclass('kestralix_layout') IS NULL"),
              (Rows{{"t"}}));
}

TEST_F(PostgresArchiveTest, BothArchivesReadBackAsTheCsvOfTheLogsThatFilledThem) {
    const std::string a = dir.File("a.kss"), b = dir.File("b.kss");
    const std::string sqlite = dir.File("both.sqlite");
    test::WriteBytes(a, test::RandomTelemetryLog(250, kT0, 1000, 7));
    test::WriteBytes(b, test::RandomTelemetryLog(250, kT0 + 250000, 1000, 8));
    ASSERT_EQ(RunDecode({"--all", "--csv", "-", "--db", sqlite, "--db", url, a, b}), 0)
        << err.str();
    const std::string csv = out.str();
    for (const std::string& source : {sqlite, url}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(RunDecode({"--all", "--from-db", source, "--csv", "-"}), 0) << err.str();
        EXPECT_EQ(out.str(), csv);
        // A window of reception times: records 101 to 300.
        const Rows rows = test::CsvRows(csv);
        ASSERT_EQ(RunDecode({"--from-db", source, "--since", rows[101][0].substr(0, 23), "--until",
                             rows[300][0].substr(0, 23), "--csv", "-"}),
                  0)
            << err.str();
        const Rows window = test::CsvRows(out.str());
        ASSERT_EQ(window.size(), 201u);
        EXPECT_EQ(window[1], rows[101]);
        EXPECT_EQ(window[200], rows[300]);
    }
    // A source that is not there.
    EXPECT_EQ(RunDecode({"--from-db", dir.File("none.sqlite"), "--csv", "-"}), 1);
    EXPECT_EQ(err.str(), "kestralix-decode: cannot read database " + dir.File("none.sqlite") +
                             ": No such file or directory\n");
}

}  // namespace
}  // namespace kx
