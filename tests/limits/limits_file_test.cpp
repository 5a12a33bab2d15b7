// The limits file: what a good file holds, and every fault refused with its line and reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "limits/limits.h"

namespace kx {
namespace {

// Index in limits.channels that the [Battery Volt] section fills; the section name and the channel
// match whatever the case of the letters.
constexpr int kBatteryVolt = 14;
// Index in limits.channels that the [Solar X Volt] section fills.
constexpr int kSolarXVolt = 1;

TEST(LimitsFile, ReadsSectionsByCaptionWithCommentsRangesStatesAndMinViolations) {
    // One text exercises the whole grammar: a leading byte order mark, CRLF and LF endings,
    // comments starting with ; or #, spaces around keys and values, lowercase captions, open-ended
    // ranges, state words in any case, and a section named by a channel key instead of a caption.
    const LimitsParse parse = ParseLimits(
        "\xEF\xBB\xBF; a comment is a line that starts with ; or #\r\n"
        "[Battery Volt]\r\n"
        "warning = 7000..8300\r\n"
        "  critical=6500..8450  \r\n"
        "# optional, default 1\r\n"
        "min_violations = 2\r\n"
        "\r\n"
        "[solar x volt]\n"
        "warning = 500..\n"
        "[Transponder Status]\n"
        "critical = UNDEF\n"
        "warning = off, on\n"
        "[obc_boot_count]\n"
        "warning = ..100\n");
    // The message is only streamed when the assertion fails, so front() is never reached on an
    // empty error list.
    ASSERT_TRUE(parse.errors.empty()) << parse.errors.front().reason;
    const Limits& limits = parse.limits;
    ASSERT_TRUE(limits.channels[kBatteryVolt]);
    const ChannelLimits& battery = *limits.channels[kBatteryVolt];
    // ranges[1] holds the warning range and ranges[2] the critical one; the same indices are used
    // for states.
    EXPECT_EQ(battery.ranges[1]->low, 7000);
    EXPECT_EQ(battery.ranges[1]->high, 8300);
    EXPECT_EQ(battery.ranges[2]->low, 6500);
    EXPECT_EQ(battery.ranges[2]->high, 8450);
    EXPECT_EQ(battery.minViolations, 2);
    const ChannelLimits& solar = *limits.channels[kSolarXVolt];
    EXPECT_EQ(solar.ranges[1]->low, 500);
    EXPECT_FALSE(solar.ranges[1]->high);
    // A key that is left out gives no range at all, not an unbounded one.
    EXPECT_FALSE(solar.ranges[2]);
    // Without a min_violations line the count defaults to 1.
    EXPECT_EQ(solar.minViolations, 1);
    const ChannelLimits& transponder = *limits.channels[kTransponderChannel];
    // State words map to numbers: UNDEF gives 2, and off and on give 0 and 1, kept in the order
    // written.
    EXPECT_EQ(transponder.states[2], std::vector<int>{2});
    EXPECT_EQ(transponder.states[1], (std::vector<int>{0, 1}));
    // [obc_boot_count] is a channel key rather than a caption, and it fills index 20.
    EXPECT_EQ(limits.channels[20]->ranges[1]->high, 100) << "a section named by the key";
    // Channels that no section names stay unset.
    EXPECT_FALSE(limits.channels[0]);
    EXPECT_FALSE(limits.Empty());
    // A file holding only comments parses without errors but yields no limits.
    EXPECT_TRUE(ParseLimits("; nothing\n").limits.Empty());
}

TEST(LimitsFile, RefusesEveryFaultWithItsLineAndReason) {
    struct Case {
        const char* text;
        int line;
        const char* reason;
    };
    // Line numbers start at 1 and count blank lines. A section with no limit is reported at its [
    // ] line. The containment check applies whichever of warning and critical comes first.
    const Case cases[] = {
        {"[Battery Volts]\nwarning = 1..2\n", 1, "unknown channel \"Battery Volts\""},
        {"[Battery Volt\nwarning = 1..2\n", 1, "a section is a channel's caption or key in [ ]"},
        {"[]\n", 1, "a section is a channel's caption or key in [ ]"},
        {"warning = 1..2\n", 1, "\"warning\" comes before the first [channel] section"},
        {"[Battery Volt]\nwarning 1..2\n", 2,
         "expected KEY = VALUE, a [channel] line or a comment"},
        {"[Battery Volt]\nwarn = 1..2\n", 2,
         "unknown key \"warn\" (warning, critical, min_violations)"},
        {"[Battery Volt]\n\nwarning = 8300..7000\n", 3,
         "the low end 8300 is above the high end 7000"},
        {"[Battery Volt]\nwarning = 7000\n", 2,
         "not a range: \"7000\" (LOW..HIGH, LOW.. or ..HIGH)"},
        {"[Battery Volt]\nwarning = ..\n", 2, "not a range: \"..\" (LOW..HIGH, LOW.. or ..HIGH)"},
        {"[Battery Volt]\nwarning = 7,5..8\n", 2,
         "not a range: \"7,5..8\" (LOW..HIGH, LOW.. or ..HIGH)"},
        {"[Battery Volt]\nwarning = 6000..8300\ncritical = 6500..8450\n", 3,
         "the warning range 6000..8300 reaches outside the critical range 6500..8450"},
        {"[Battery Volt]\ncritical = ..8450\nwarning = 7000..8500\n", 3,
         "the warning range 7000..8500 reaches outside the critical range ..8450"},
        {"[Battery Volt]\nwarning = 1..2\nwarning = 1..3\n", 3, "a second warning in this section"},
        {"[Battery Volt]\nwarning = 1..2\nmin_violations = 0\n", 3,
         "min_violations needs a whole number from 1 to 100000, not \"0\""},
        {"[Battery Volt]\nwarning = 1..2\nmin_violations = 1.5\n", 3,
         "min_violations needs a whole number from 1 to 100000, not \"1.5\""},
        {"[Battery Volt]\nmin_violations = 2\n", 1,
         "\"Battery Volt\" has neither a warning nor a critical limit"},
        {"[Battery Volt]\nwarning = 1..2\n[battery volt]\ncritical = ..3\n", 3,
         "a second section for \"Battery Volt\" (the first is on line 1)"},
        {"[Transponder Status]\ncritical = BROKEN\n", 2,
         "unknown state word \"BROKEN\" (OFF, ON, UNDEF)"},
        {"[Transponder Status]\ncritical = 0..1\n", 2,
         "unknown state word \"0..1\" (OFF, ON, UNDEF)"},
        {"[Battery Volt]\ncritical = UNDEF\n", 2,
         "not a range: \"UNDEF\" (LOW..HIGH, LOW.. or ..HIGH)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LimitsParse parse = ParseLimits(c.text);
        // Each case must give exactly one fault, so a bad line may not cause follow-on faults.
        ASSERT_EQ(parse.errors.size(), 1u);
        EXPECT_EQ(parse.errors[0].line, c.line);
        EXPECT_EQ(parse.errors[0].reason, c.reason);
        // Parsing is all or nothing: any fault leaves the returned limits empty.
        EXPECT_TRUE(parse.limits.Empty()) << "a refused file gives no limits";
    }
}

// The faults' texts, a line each, as a run prints them.
std::string JoinedTexts(const std::vector<Failure>& faults) {
    std::string text;
    // The newline goes only between texts, so the result has no trailing newline, and an empty
    // list gives "".
    for (const Failure& fault : faults) text += (text.empty() ? "" : "\n") + fault.Text();
    return text;
}

TEST(LimitsFile, LoadReportsEveryFaultWithThePathAndLeavesTheLimitsAsTheyWere) {
    // The process id keeps the folders of concurrent test runs apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kx-limits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "limits.ini").string();
    // The temporary stream is flushed and closed at the end of this statement, before
    // LoadLimitsFile reads the file.
    std::ofstream(path) << "[Battery Volt]\nwarning = 7000..8300\n[Nope]\n[Solar X Volt]\nx = 1\n";
    Limits limits;
    // This marker shows whether a failed load touched the caller's limits.
    limits.channels[0] = ChannelLimits{};
    const auto texts = [](const std::vector<Failure>& faults) {
        std::vector<std::string> lines;
        for (const Failure& fault : faults) lines.push_back(fault.Text());
        return lines;
    };
    EXPECT_EQ(texts(LoadLimitsFile(path, limits)),
              (std::vector<std::string>{
                  path + ":3: unknown channel \"Nope\"",
                  path + ":5: unknown key \"x\" (warning, critical, min_violations)"}));
    EXPECT_TRUE(limits.channels[0]);
    // The valid Battery section is not applied either, because the file as a whole was refused.
    EXPECT_FALSE(limits.channels[kBatteryVolt]);

    std::ofstream(path) << "[Battery Volt]\nwarning = 7000..8300\n";
    EXPECT_TRUE(LoadLimitsFile(path, limits).empty());
    EXPECT_TRUE(limits.channels[kBatteryVolt]);
    // A file that cannot be opened gives a single fault with no line number, carrying the system's
    // error text.
    EXPECT_EQ(texts(LoadLimitsFile((folder / "missing.ini").string(), limits)),
              std::vector<std::string>{(folder / "missing.ini").string() +
                                       ": cannot read: No such file or directory"});
    std::filesystem::remove_all(folder);
}

TEST(LimitsFile, NamesAndEchoedLinesCannotForgeLinesOrFloodTheTerminal) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kx-limits-esc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A name with a newline and an escape sequence, a section that clears the screen, and a
    // line far too long to echo whole.
    const std::string name = "x\nkestralix-decode: limits OK\x1B[2J.ini";
    const std::string path = (folder / name).string();
    const std::string shownPath =
        (folder / "x\\x0Akestralix-decode: limits OK\\x1B[2J.ini").string();
    std::ofstream(path) << "[\x1B[2JBattery]\n[Battery Volt]\nwarning = " << std::string(5000, '7')
                        << "\n";
    Limits limits;
    const std::string report = JoinedTexts(LoadLimitsFile(path, limits));
    // The newline and ESC bytes appear as \x0A and \x1B in the path and the echoed name. The
    // echoed value is cut to 60 characters followed by "...".
    EXPECT_EQ(report, shownPath + ":1: unknown channel \"\\x1B[2JBattery\"\n" + shownPath +
                          ":3: not a range: \"" + std::string(60, '7') +
                          "...\" (LOW..HIGH, LOW.. or ..HIGH)");
    // No raw ESC byte may reach the report.
    EXPECT_EQ(report.find('\x1B'), std::string::npos);

    // Thousands of faults: the first 20 and how many more.
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "[Nope" + std::to_string(i) + "]\n";
    std::ofstream(path) << many;
    const std::string manyReport = JoinedTexts(LoadLimitsFile(path, limits));
    // 20 newlines make 21 lines: 20 faults and then one summary line.
    EXPECT_EQ(std::count(manyReport.begin(), manyReport.end(), '\n'), 20);
    // The summary carries the path without a line number and counts the rest: 5000 - 20 = 4980.
    EXPECT_TRUE(manyReport.ends_with(":20: unknown channel \"Nope19\"\n" + shownPath +
                                     ": 4980 more faults"))
        << manyReport.substr(manyReport.size() - 200);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kx
