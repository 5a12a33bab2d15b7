// Derived channels through kestralix-decode: their CSV columns against a plain computation over
// the channels' columns for every record of the sample log, the same values in the SQLite
// table `derived`, in the InfluxDB points and in the TLM report, a live run's lines and rows as
// the export of its day's log gives them, limits and suggested limits on them, and a refused
// channels file that writes nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "archive_test_support.h"
#include "decode/channel_lookup.h"
#include "decode_command_runner.h"
#include "program_runner.h"

namespace kx {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Five derived channels. Power Per Volt uses `power`, which is defined in a later section, and it
// has no unit or decimals keys. The CSV and SQLite columns still follow the order of the sections
// in this file.
constexpr const char* kChannels =
    "; derived channels of the sample\n"
    "[Mag Total]\n"
    "formula = sqrt(magn_x^2 + magn_y^2 + magn_z^2)\n"
    "unit = nT\n"
    "decimals = 1\n"
    "[Power Per Volt]\n"
    "formula = power / battery_volt\n"
    "[Power]\n"
    "formula = battery_volt * tot_system_curr / 1000\n"
    "unit = mW\n"
    "decimals = 2\n"
    "[Charging]\n"
    "formula = tot_solar_curr > tot_system_curr ? 1 : 0\n"
    "decimals = 0\n"
    "[Undefined Transponder]\n"
    "formula = transponder_status * 10\n"
    "decimals = 0\n";

// Turns a decimal comma into a point before strtod, so "12,5" reads as 12.5. Empty or non-numeric
// text reads as 0.
double Number(std::string text) {
    for (char& c : text) c = c == ',' ? '.' : c;
    return std::strtod(text.c_str(), nullptr);
}

// Rounds half away from zero at `decimals` places by scaling by a power of ten. For example,
// 1234.567 with 2 becomes 123456.7, then 123457, then 1234.57.
double Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Each test gets a fresh temporary directory holding kChannels and a copy of the sample log. Tests
// that overwrite the channels file therefore cannot affect one another.
class DerivedArchiveTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    DerivedArchiveTest() {
        test::WriteBytes(channels, kChannels);
        test::WriteBytes(log, test::ReadBytes(std::string(KX_SAMPLE_DATA_DIR) + "/sample.kss"));
    }

    // The CSV column of the channel `key`.
    static std::size_t Column(const char* key) {
        // Field 0 of each CSV row is the reception time, the value the other tests compare with
        // records.rx_time. Channel fields follow in channel-index order, so index 0 is column 1.
        return 1 + static_cast<std::size_t>(ChannelByKey(key)->index);
    }

    // Declared before `channels` and `log` on purpose: members are initialised in declaration
    // order, and both of those call dir.File.
    test::TempDir dir;
    std::string channels = dir.File("channels.ini");
    std::string log = dir.File("sample.kss");
};

TEST_F(DerivedArchiveTest, CsvColumnsAreThePlainComputationForEveryRecord) {
    // The export without channels is the baseline that the derived export must reproduce field for
    // field before its extra columns.
    ASSERT_EQ(RunDecode({"--csv", dir.File("plain.csv"), log}), 0) << err.str();
    ASSERT_EQ(RunDecode({"--channels", channels, "--csv", dir.File("derived.csv"), log}), 0)
        << err.str();
    const std::string plainText = test::ReadBytes(dir.File("plain.csv"));
    const std::string derivedText = test::ReadBytes(dir.File("derived.csv"));
    const Rows plain = test::CsvRows(plainText);
    const Rows derived = test::CsvRows(derivedText);
    // Derived channels only add columns, never rows. More than 100 rows makes sure many records
    // are compared.
    ASSERT_EQ(plain.size(), derived.size());
    ASSERT_GT(plain.size(), 100u);
    const std::vector<std::string> names = {"Mag Total", "Power Per Volt", "Power", "Charging",
                                            "Undefined Transponder"};
    // The expected header is the plain header followed by the derived names, in the order of the
    // channels file.
    EXPECT_EQ(derived[0], [&] {
        auto header = plain[0];
        header.insert(header.end(), names.begin(), names.end());
        return header;
    }());
    int charging = 0, undefined = 0;
    // Row 0 is the header, so the records start at 1.
    for (std::size_t row = 1; row < plain.size(); ++row) {
        SCOPED_TRACE(row);
        const auto& channels = plain[row];
        ASSERT_EQ(derived[row].size(), channels.size() + names.size());
        EXPECT_TRUE(std::equal(channels.begin(), channels.end(), derived[row].begin()))
            << "the channels' fields stay as they were";
        // field(i) is the i-th derived column in file order: 0 Mag Total, 1 Power Per Volt, 2
        // Power, 3 Charging, 4 Undefined Transponder. The expected values are computed from the
        // channel values as the plain CSV prints them.
        const auto value = [&](const char* key) { return Number(channels[Column(key)]); };
        const auto field = [&](std::size_t i) { return derived[row][channels.size() + i]; };
        const double x = value("magn_x"), y = value("magn_y"), z = value("magn_z");
        EXPECT_EQ(Number(field(0)), Rounded(std::sqrt(x * x + y * y + z * z), 1));
        // Power keeps 2 decimals. For example, 4 * 500 / 1000 gives 2.00.
        const double power = Rounded(value("battery_volt") * value("tot_system_curr") / 1000, 2);
        EXPECT_EQ(Number(field(2)), power);
        // Power Per Volt is expected from the already rounded Power, kept to 3 decimals because
        // its section sets no decimals. In the example above, 2.00 / 4 gives 0.5.
        EXPECT_EQ(Number(field(1)), Rounded(power / value("battery_volt"), 3));
        const bool charges = value("tot_solar_curr") > value("tot_system_curr");
        // With decimals = 0 the field is expected as the bare text "1" or "0", with no decimal
        // point.
        EXPECT_EQ(field(3), charges ? "1" : "0");
        charging += charges;
        // The transponder's UNDEF (2) is a state, not a number: no value.
        const double transponder = value("transponder_status");
        // Any other state is expected multiplied by ten with no decimals, so state 1 prints "10".
        EXPECT_EQ(field(4), transponder == 2 ? "" : std::to_string(int(transponder) * 10));
        undefined += transponder == 2;
    }
    // Both counters must be non-zero, so the sample exercises each branch of both conditionals.
    EXPECT_GT(charging, 0);
    EXPECT_GT(undefined, 0) << "the sample has records with an undefined transponder";

    // A channels file without sections changes nothing.
    test::WriteBytes(channels, "; nothing yet\n");
    // The run adds --all, yet the expected output is byte-for-byte the plain export.
    ASSERT_EQ(RunDecode({"--channels", channels, "--all", "--csv", dir.File("empty.csv"), log}), 0);
    EXPECT_EQ(test::ReadBytes(dir.File("empty.csv")), plainText);
}

TEST_F(DerivedArchiveTest, SqliteInfluxAndTheReportHoldTheCsvValues) {
    const std::string db = dir.File("archive.sqlite");
    // A single run writes all four outputs. The report covers only record 3.
    ASSERT_EQ(RunDecode({"--channels", channels, "--all", "--db", db, "--csv",
                         dir.File("derived.csv"), "--influx-out", dir.File("points.txt"), "--tlm",
                         dir.File("report.tlm"), "--record", "3", log}),
              0)
        << err.str();
    const Rows csv = test::CsvRows(test::ReadBytes(dir.File("derived.csv")));
    // `derived` is joined on the same (rx_time, frame) pair that identifies a row of `records`.
    const Rows table =
        test::SqliteRows(db,
                         "SELECT records.rx_time, mag_total, power_per_volt, power, charging, "
                         "undefined_transponder FROM records JOIN derived USING (rx_time, frame) "
                         "ORDER BY records.rowid");
    // The CSV has one more row than the table: its header.
    ASSERT_EQ(table.size() + 1, csv.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& line = csv[i + 1];
        EXPECT_EQ(table[i][0], line[0]);
        for (std::size_t k = 1; k <= 5; ++k) {
            // For k from 1 to 5 this picks the last five fields, which are the derived columns in
            // file order. An empty CSV field is expected to appear as NULL in the table.
            const std::string& text = line[line.size() - 6 + k];
            EXPECT_EQ(table[i][k], text.empty() ? "NULL" : text) << i << " " << k;
        }
    }
    // The join returned as many rows as `records` holds, so every record has its row in `derived`.
    EXPECT_EQ(test::SqliteRows(db, "SELECT count(*) FROM records")[0][0],
              std::to_string(table.size()))
        << "records keeps its layout";

    const std::string points = test::ReadBytes(dir.File("points.txt"));
    const std::string first = points.substr(0, points.find('\n'));
    const auto& line = csv[1];
    // The first point must carry mag_total with the CSV's text for record 1, followed directly by
    // power_per_volt.
    EXPECT_NE(first.find(",mag_total=" + line[line.size() - 5] + ",power_per_volt="),
              std::string::npos)
        << first;

    const std::string report = test::ReadBytes(dir.File("report.tlm"));
    const auto& third = csv[3];
    EXPECT_NE(report.find("Transponder Status: "), std::string::npos);
    // csv[3] is the third record, the one the --record 3 report shows. Each line is "Name: value
    // unit" ending in CRLF. Power Per Volt has no unit, so its value is followed by a lone space.
    EXPECT_NE(report.find("\r\nMag Total: " + third[third.size() - 5] +
                          " nT\r\nPower Per Volt: " + third[third.size() - 4] +
                          " \r\nPower: " + third[third.size() - 3] + " mW\r\n"),
              std::string::npos)
        << report;

    // Another channels file later: its column is added, and the records imported again get
    // their values; the earlier columns keep theirs.
    test::WriteBytes(channels, "[Half Volt]\nformula = battery_volt / 2\n");
    // The second run has only the new channel but reuses the same database. The query needs every
    // joined row to have half_volt filled and the earlier mag_total still present.
    ASSERT_EQ(RunDecode({"--channels", channels, "--all", "--db", db, log}), 0) << err.str();
    EXPECT_EQ(
        test::SqliteRows(db,
                         "SELECT count(*) FROM records JOIN derived USING (rx_time, frame) "
                         "WHERE half_volt * 2 = battery_volt AND mag_total IS NOT NULL")[0][0],
        std::to_string(table.size()));
}

TEST_F(DerivedArchiveTest, ALiveRunWritesTheDerivedColumnsOfItsDayLogsExport) {
    using namespace std::chrono_literals;
    const std::string logs = dir.File("logs");
    std::filesystem::create_directory(logs);
    test::KissFrameServer kiss(6, 10ms);
    const std::string db = dir.File("live.sqlite");
    const test::ProgramRun live =
        test::RunDecodeProgram({"--live", kiss.Address(), "--for", "2", "--log-dir", logs,
                                "--channels", channels, "--db", db});
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_EQ(live.err, "");

    // Standard output: exactly the lines of the day's log exported with the same channels.
    std::vector<std::string> args = {"--channels", channels, "--csv", "-"};
    // Exports every file found in the log directory to standard output ("-") with the same
    // channels file.
    for (const std::string& name : test::FolderEntries(logs)) args.push_back(logs + "/" + name);
    ASSERT_EQ(RunDecode(args), 0) << err.str();
    const std::string csv = out.str();
    // The live run prints no header, so only the export after its first CRLF is compared.
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), live.out);
    const Rows lines = test::CsvRows(csv);
    // Seven rows: the header plus the six frames that were served.
    ASSERT_EQ(lines.size(), 7u) << live.out;
    EXPECT_EQ(lines[0].back(), "Undefined Transponder");

    // The database: each record's row in `derived`, committed as it came.
    const Rows table =
        test::SqliteRows(db,
                         "SELECT records.rx_time, mag_total, power_per_volt, power, charging, "
                         "undefined_transponder FROM records JOIN derived USING (rx_time, frame) "
                         "ORDER BY records.rowid");
    // Each of the six received records must have a matching row in `derived`.
    ASSERT_EQ(table.size(), 6u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& line = lines[i + 1];
        EXPECT_EQ(table[i][0], line[0]);
        for (std::size_t k = 1; k <= 5; ++k) {
            const std::string& text = line[line.size() - 6 + k];
            EXPECT_EQ(table[i][k], text.empty() ? "NULL" : text) << i << " " << k;
        }
    }
}

TEST_F(DerivedArchiveTest, LimitsAlarmsAndSuggestedLimitsTakeDerivedChannels) {
    const std::string limits = dir.File("limits.ini");
    // Limit sections name derived channels. "[charging]" is written in lower case while the
    // channels file has "[Charging]". The critical range 0.5.. is expected to be hit by charging
    // records.
    test::WriteBytes(limits, "[Power]\nwarning = ..2000\n[charging]\ncritical = 0.5..\n");
    const int status = RunDecode({"--channels", channels, "--limits", limits, "--alarms", "-",
                                  "--fail-on", "critical", log});
    // With --fail-on critical, a critical alarm is expected to give exit status 3.
    EXPECT_EQ(status, 3) << err.str();
    const Rows alarms = test::CsvRows(out.str());
    // More than two rows means the header plus at least two alarms. Column 2 of each alarm row
    // holds the channel name and column 4 the severity.
    ASSERT_GT(alarms.size(), 2u);
    bool power = false, charging = false;
    for (std::size_t i = 1; i < alarms.size(); ++i) {
        power |= alarms[i][2] == "Power";
        charging |= alarms[i][2] == "Charging" && alarms[i][4] == "critical";
    }
    EXPECT_TRUE(power && charging) << out.str();

    // Without the channels file the limits file names an unknown channel.
    EXPECT_EQ(RunDecode({"--limits", limits, log}), 1);
    EXPECT_NE(err.str().find(limits + ":1: unknown channel \"Power\""), std::string::npos)
        << err.str();

    ASSERT_EQ(
        RunDecode({"--channels", channels, "--suggest-limits", dir.File("suggested.ini"), log}), 0)
        << err.str();
    const std::string suggested = test::ReadBytes(dir.File("suggested.ini"));
    // Suggested limits include sections for derived channels, with CRLF line ends.
    EXPECT_NE(suggested.find("\r\n[Mag Total]\r\nwarning = "), std::string::npos) << suggested;
    EXPECT_NE(suggested.find("\r\n[Power]\r\nwarning = "), std::string::npos);
}

TEST_F(DerivedArchiveTest, ARefusedChannelsFileWritesNothing) {
    test::WriteBytes(channels, "[Power]\nformula = battery_volt *\nwidth = 2\n");
    const std::string csv = dir.File("out.csv");
    const std::string db = dir.File("out.sqlite");
    EXPECT_EQ(RunDecode({"--channels", channels, "--csv", csv, "--db", db, log}), 1);
    EXPECT_EQ(err.str(), "kestralix-decode: " + channels +
                             ":2:26: syntax error: Unexpected end of expression\n"
                             "kestralix-decode: " +
                             channels +
                             ":3: unknown key \"width\" (formula, unit, decimals, key)\n");
    // Neither output file is created when the channels file is refused.
    EXPECT_FALSE(std::filesystem::exists(csv));
    EXPECT_FALSE(std::filesystem::exists(db));
    // An unreadable channels file also exits with 1 and creates no CSV.
    EXPECT_EQ(RunDecode({"--channels", dir.File("missing.ini"), "--csv", csv, log}), 1);
    EXPECT_NE(err.str().find("missing.ini: cannot read: No such file or directory"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(csv));

    // The channels file is an input: no output replaces it.
    EXPECT_EQ(RunDecode({"--channels", channels, "--csv", channels, log}), 2);
    EXPECT_NE(err.str().find("an output cannot replace an input"), std::string::npos) << err.str();
    EXPECT_EQ(test::ReadBytes(channels), "[Power]\nformula = battery_volt *\nwidth = 2\n");
}

}  // namespace
}  // namespace kx
