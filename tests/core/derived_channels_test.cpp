// Derived channels: the key rule the channel table follows, what a good channels file gives,
// every fault refused with its line, and the values of records (rounded, or empty where a
// formula has no number).

#include "decode/derived_channels.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "decode/channel_lookup.h"
#include "export/csv_export.h"
#include "test_support.h"

namespace kx {
namespace {

// KeyFromName turns a caption into a key. It lowers the case, joins the words with single
// underscores, drops brackets and surrounding spaces, and writes a leading "-" as "minus_". Every
// table key except one must follow this rule.
TEST(DerivedChannelsTest, TheKeyRuleGivesEveryChannelsKeyFromItsCaption) {
    for (const ChannelDef& channel : kChannelTable) {
        // For this caption the table's key differs from what the rule gives, so only the rule's
        // own output is checked.
        if (std::string_view(channel.caption) == "OBC Boot Cout") {
            EXPECT_EQ(KeyFromName(channel.caption), "obc_boot_cout") << "a caption slip";
            continue;
        }
        EXPECT_EQ(KeyFromName(channel.caption), channel.key) << channel.caption;
    }
    EXPECT_EQ(KeyFromName("Mag Total"), "mag_total");
    EXPECT_EQ(KeyFromName("  Power (W) per  Volt "), "power_w_per_volt");
    EXPECT_EQ(KeyFromName("-Z Rate"), "minus_z_rate");
}

ChannelsFileParse Parse(std::string_view text) {
    return ParseChannelsFile(text);
}

// The good file has a byte order mark, both CR LF and LF line ends, and ';' and '#' comment lines.
// It also has a channel used before its section, an explicit key, and a formula reading a state
// channel.
constexpr const char* kGoodFile =
    "\xEF\xBB\xBF; a comment\r\n"
    "[Mag Total]\r\n"
    "formula = sqrt(magn_x^2 + magn_y^2 + magn_z^2)\r\n"
    "unit = nT\r\n"
    "decimals = 1\r\n"
    "# the one below is used before it is defined\r\n"
    "[Power Per Volt]\n"
    "formula = power / battery_volt\n"
    "[Power]\n"
    "formula = battery_volt * tot_system_curr / 1000\n"
    "unit = mW\n"
    "decimals = 2\n"
    "[Charging]\n"
    "formula = tot_solar_curr > tot_system_curr ? 1 : 0\n"
    "decimals = 0\n"
    "key = is_charging\n"
    "[Transponder Plus]\n"
    "formula = transponder_status + 10\n";

TEST(DerivedChannelsTest, AGoodFileGivesItsChannelsInFileOrder) {
    ChannelsFileParse parse = Parse(kGoodFile);
    // The message reads the first error only when the assertion fails, so an empty list is never
    // indexed.
    ASSERT_TRUE(parse.errors.empty()) << parse.errors.front().reason;
    const auto& list = parse.channels->List();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, "Mag Total");
    EXPECT_EQ(list[0].key, "mag_total");
    EXPECT_EQ(list[0].unit, "nT");
    EXPECT_EQ(list[0].decimals, 1);
    EXPECT_EQ(list[0].line, 2);
    EXPECT_EQ(list[1].key, "power_per_volt");
    // A section without decimals gets kDefaultDerivedDecimals, and one without a unit gets an
    // empty unit.
    EXPECT_EQ(list[1].decimals, kDefaultDerivedDecimals);
    EXPECT_EQ(list[1].unit, "");
    EXPECT_EQ(list[3].key, "is_charging");
    // FindDerivedChannel matches whatever the case and returns the list index. It gives -1 for a
    // name that is only a table channel.
    EXPECT_EQ(FindDerivedChannel(list, "POWER"), 2);
    EXPECT_EQ(FindDerivedChannel(list, "is_charging"), 3);
    EXPECT_EQ(FindDerivedChannel(list, "battery_volt"), -1);
    // A file holding only comments still gives a channels object, with an empty list and no
    // errors.
    EXPECT_TRUE(Parse("; no channels\n").channels->List().empty());
}

TEST(DerivedChannelsTest, ValuesAreRoundedToTheirDecimalsAndReadEachOther) {
    ChannelsFileParse parse = Parse(kGoodFile);
    TelemetryRecord record;
    record.ChannelValues[ChannelIndexOf("magn_x")] = 300;
    record.ChannelValues[ChannelIndexOf("magn_y")] = 400;
    record.ChannelValues[ChannelIndexOf("magn_z")] = 1;
    record.ChannelValues[ChannelIndexOf("battery_volt")] = 7777;
    record.ChannelValues[ChannelIndexOf("tot_system_curr")] = 333;
    record.ChannelValues[ChannelIndexOf("tot_solar_curr")] = 400;
    record.ChannelValues[kTransponderChannel] = 1;
    // Evaluate fills DerivedValues in file order but computes each channel after the ones it
    // reads. So "Power Per Volt" sees the value of "Power" even though "Power" is defined below
    // it.
    parse.channels->Evaluate(record);
    ASSERT_EQ(record.DerivedValues.size(), 5u);
    // sqrt(300^2 + 400^2 + 1^2) = sqrt(250001), about 500.001, which rounds to 500.0 at one
    // decimal.
    EXPECT_EQ(record.DerivedValues[0], 500.0);    // 500.000999... to one decimal
    // 7777 * 333 / 1000 = 2589.741, which rounds to 2589.74 at two decimals.
    EXPECT_EQ(record.DerivedValues[2], 2589.74);  // 2589.741
    // The rounded power is what the formula reading it sees.
    EXPECT_EQ(record.DerivedValues[1], std::round(2589.74 / 7777 * 1000) / 1000);
    // tot_solar_curr 400 is greater than tot_system_curr 333, so Charging is 1.
    EXPECT_EQ(record.DerivedValues[3], 1);
    // A transponder status of 1 plus 10 gives 11.
    EXPECT_EQ(record.DerivedValues[4], 11);
}

TEST(DerivedChannelsTest, ARecordWithoutANumberGivesAnEmptyValue) {
    // In the first record none of these formulas gets a number. The chain covers a division, a
    // channel and a comparison that read it, a state that has no number, and sqrt of a negative
    // RSSI.
    ChannelsFileParse parse = Parse(
        "[Per Volt]\nformula = 1000 / battery_volt\n"
        "[Twice]\nformula = per_volt * 2\n"
        "[Compared]\nformula = per_volt > 1 ? 5 : 6\n"
        "[State]\nformula = transponder_status == 2 ? 1 : 0\n"
        "[Root]\nformula = sqrt(last_rssi)\n");
    ASSERT_TRUE(parse.errors.empty()) << parse.errors.front().reason;
    TelemetryRecord record;
    record.ChannelValues[ChannelIndexOf("last_rssi")] = -90;
    record.ChannelValues[kTransponderChannel] = 2;  // UNDEF: a state, no number
    parse.channels->Evaluate(record);
    // Every derived value must be NaN, including those that only read an earlier empty value, so
    // an empty value passes along the chain.
    for (std::size_t i = 0; i < record.DerivedValues.size(); ++i) {
        EXPECT_TRUE(std::isnan(record.DerivedValues[i])) << "channel " << i;
    }
    // AppendDerivedValueText appends nothing for NaN, so the text stays "x".
    std::string text = "x";
    AppendDerivedValueText(text, record.DerivedValues[0], ",");
    EXPECT_EQ(text, "x");

    // With battery_volt 8000, 1000 / 8000 = 0.125, twice that is 0.25, and 0.125 is not above 1,
    // so Compared gives 6. State 0 is not 2, so State gives 0, and sqrt(4) = 2.
    record.ChannelValues[ChannelIndexOf("battery_volt")] = 8000;
    record.ChannelValues[ChannelIndexOf("last_rssi")] = 4;
    record.ChannelValues[kTransponderChannel] = 0;
    parse.channels->Evaluate(record);
    EXPECT_EQ(record.DerivedValues, (std::vector<double>{0.125, 0.25, 6, 0, 2}));
    AppendDerivedValueText(text, record.DerivedValues[0], ",");
    // With "," as the separator, 0.125 is appended as "0,125".
    EXPECT_EQ(text, "x0,125");
}

// Each case is a file text, the line of the first error, its column where not 0, and a fragment of
// the reason. Names and keys clash whatever their case, and a cycle is reported at the first
// channel in it.
TEST(DerivedChannelsTest, RefusesEveryFaultWithItsLineAndColumn) {
    struct Case {
        const char* text;
        int line;
        int column;  // 0: none
        const char* reason;
    };
    const Case cases[] = {
        {"[A]\nformula = 1\ncolour = red\n", 3, 0, "unknown key \"colour\""},
        {"[Battery Volt]\nformula = 1\n", 1, 0, "the name \"Battery Volt\" is channel"},
        {"[Volts]\nformula = 1\nkey = battery_volt\n", 3, 0, "the key \"battery_volt\" is channel"},
        {"[A]\nformula = 1\n[a]\nformula = 2\n", 3, 0, "the name \"a\" is taken by \"A\""},
        {"[A]\nformula = 1\nkey = b\n[B]\nformula = 2\n", 4, 0, "the name \"B\" is taken by"},
        {"[A]\nformula = 1\nkey = x\n[C]\nformula = 2\nkey = x\n", 6, 0,
         "the key \"x\" is taken by \"A\""},
        {"[Frame]\nformula = 1\n", 1, 0, "the key \"frame\" is a column of the archives"},
        {"[A]\nformula = 1\nkey = sum\n", 3, 0, "the key \"sum\" is the name of a function"},
        {"[A]\nformula = 1\nkey = Big\n", 3, 0, "the key \"Big\" is not lower case"},
        {"[2 Fast]\nformula = 1\n", 1, 0, "gives no key that starts with a letter"},
        {"; x\n[A]\n  formula =  battery_volt +* 2\n", 3, 28, "syntax error: Unexpected operator"},
        {"[A]\nformula = sqrt(battery_volt\n", 2, 0, "syntax error:"},
        {"[A]\nformula = battery_volt + batery_volt\n", 2, 26, "unknown variable \"batery_volt\""},
        {"[A]\nformula = b + 1\n[B]\nformula = c\n[C]\nformula = a\n", 2, 0,
         "a cycle: a -> b -> c -> a"},
        {"[A]\nformula = a + 1\n", 2, 0, "a cycle: a -> a"},
        {"[A]\nformula = 1\ndecimals = 13\n", 3, 0, "decimals needs a whole number from 0 to 12"},
        {"[A]\nformula = 1\ndecimals = 1.5\n", 3, 0, "decimals needs a whole number"},
        {"[A]\nformula = 1\nformula = 2\n", 3, 0, "a second formula in this section"},
        {"[A]\nunit = V\n", 1, 0, "\"A\" has no formula"},
        {"[A]\nformula =\n", 2, 0, "the formula is empty"},
        {"formula = 1\n", 1, 0, "comes before the first [name] section"},
        {"[A]\nformula = 1\njust words\n", 3, 0, "expected KEY = VALUE"},
        {"[]\nformula = 1\n", 1, 0, "a section is a derived channel's name in [ ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ChannelsFileParse parse = Parse(c.text);
        // Any error means no channels at all, so nothing partly parsed can be used.
        EXPECT_FALSE(parse.channels);
        ASSERT_FALSE(parse.errors.empty());
        EXPECT_EQ(parse.errors.front().line, c.line);
        if (c.column) {
            EXPECT_EQ(parse.errors.front().column, c.column);
        }
        // The reason only has to contain the fragment, so the full text may say more, such as
        // which channel holds a name.
        EXPECT_NE(parse.errors.front().reason.find(c.reason), std::string::npos)
            << parse.errors.front().reason;
    }
}

TEST(DerivedChannelsTest, LoadReportsEachFaultWithThePathAndKeepsWhatWasInUse) {
    test::TempDir dir;
    // The newline in the file name shows that messages write such characters in a path as \x0A.
    const std::string path = dir.File("bad\nname.ini");
    test::WriteBytes(path, "[A]\nformula = 1 +\n[B]\nformula = 1\nunit = V\nwidth = 3\n");
    // texts turns each Failure into its printed text, so whole messages can be compared.
    const auto texts = [](const std::vector<Failure>& faults) {
        std::vector<std::string> lines;
        for (const Failure& fault : faults) lines.push_back(fault.Text());
        return lines;
    };
    std::unique_ptr<DerivedChannels> channels;
    // A missing file gives exactly one failure: the path, "cannot read" and strerror(ENOENT).
    EXPECT_EQ(
        texts(LoadChannelsFile(dir.File("good.ini"), channels)),
        std::vector<std::string>{dir.File("good.ini") + ": cannot read: " + std::strerror(ENOENT)});
    test::WriteBytes(dir.File("good.ini"), "[A]\nformula = 1\n");
    EXPECT_TRUE(LoadChannelsFile(dir.File("good.ini"), channels).empty());
    ASSERT_TRUE(channels);
    // inUse keeps the object set by the good load, so the failed load below can be shown to leave
    // it alone.
    const DerivedChannels* inUse = channels.get();
    const std::string shown = dir.File("bad\\x0Aname.ini");
    // A bad file reports every fault in line order, each as path:line, a column where there is
    // one, and the reason. The unknown-key message also lists the keys that are allowed.
    EXPECT_EQ(texts(LoadChannelsFile(path, channels)),
              (std::vector<std::string>{
                  shown + ":2:15: syntax error: Unexpected end of expression",
                  shown + ":6: unknown key \"width\" (formula, unit, decimals, key)"}));
    // After a failed load the previous channels are still in place.
    EXPECT_EQ(channels.get(), inUse);
}

TEST(DerivedChannelsTest, CsvLinesWriteTheSameTextWhateverDecimalsAreTriedFirst) {
    TelemetryRecord record;
    record.RxTimestamp = "t";
    // The values mix fractions, a negative number, a tiny and a huge value, a whole number and
    // NaN, so most tried decimals fit most of them badly.
    record.DerivedValues = {0.1, -2.25, 123456.789, 1e-7, 3, std::nan(""), 2.5e17, 0.125};
    for (const std::string separator : {".", ","}) {
        std::string plain;
        AppendCsvRecordLine(plain, record, separator);
        TelemetryRecord channelsOnly = record;
        channelsOnly.DerivedValues.clear();
        // The expected line is built from the record without derived values, stripped of its CR
        // LF. Each derived text is then added with its ';', and CR LF is added back.
        std::string expected = CsvRecordLine(channelsOnly, separator);
        expected.resize(expected.size() - 2);  // CR LF
        for (const double value : record.DerivedValues) {
            AppendDerivedValueText(expected, value, separator);
            expected += ';';
        }
        EXPECT_EQ(plain, expected + "\r\n");
        for (const int places : {0, 1, 2, 3, 6, 12}) {
            std::string tried;
            // The last argument gives all eight derived values the same decimals to try first, and
            // for each one the line must equal the plain line.
            AppendCsvRecordLine(tried, record, separator, std::vector<int>(8, places));
            EXPECT_EQ(tried, plain) << places;
        }
    }
}

}  // namespace
}  // namespace kx
