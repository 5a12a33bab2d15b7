// The command-line pieces every program shares: numbers and ports from a whole text, the
// "--name=value" split, option values and what a usage error prints.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "config/version.h"
#include "util/number_parse.h"

namespace kx {
namespace {

// Each text is tried both as a whole number and as a finite number. Both parses refuse surrounding
// spaces, a plus sign, hex, trailing letters, inf, nan and overflow. Only the finite parse also
// takes fractions, exponents, and a 20-digit integer too large for a long, which it reads as 1e20.
TEST(NumberParse, TakesOnlyAWholeTextThatIsTheNumber) {
    const struct {
        const char* text;
        std::optional<long> whole;
        std::optional<double> finite;
    } cases[] = {
        {"42", 42, 42.0},
        {"-7", -7, -7.0},
        {"0.25", std::nullopt, 0.25},
        {"2e3", std::nullopt, 2000.0},
        {"", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, 1e20},
    };
    // SCOPED_TRACE puts the text into every failure from this iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWholeNumber(c.text), c.whole);
        EXPECT_EQ(ParseFiniteNumber(c.text), c.finite);
    }
}

// ParsePort with one argument allows 1 to 65535, and its second argument lowers the minimum, so
// "0" is taken only with it. Leading zeros are read as decimal, and 4294975297 must be refused
// rather than cut to 32 bits.
TEST(NumberParse, PortsRunToTheirLowestAllowedValueAnd65535) {
    const struct {
        const char* text;
        std::optional<int> port;         // 1 to 65535
        std::optional<int> anyFreePort;  // 0 allowed
    } cases[] = {
        {"8001", 8001, 8001},
        {"1", 1, 1},
        {"65535", 65535, 65535},
        {"0", std::nullopt, 0},
        {"65536", std::nullopt, std::nullopt},
        {"-1", std::nullopt, std::nullopt},
        {"08001", 8001, 8001},
        {"80 01", std::nullopt, std::nullopt},
        {"4294975297", std::nullopt, std::nullopt},  // 2^32 + 8001 must not wrap to 8001
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePort(c.text), c.port);
        EXPECT_EQ(ParsePort(c.text, 0), c.anyFreePort);
    }
}

TEST(CommandLine, OptionValuesFollowTheEqualsSignOrComeNext) {
    // The arguments are read in order. "--csv=a=b.csv" carries its own value and "--tlm" takes the
    // following "-". "--log=" has an empty value, and "--mag" comes last with nothing after it.
    const std::vector<std::string> args = {"--csv=a=b.csv", "--tlm", "-", "--log=", "--mag"};
    ArgumentCursor cursor(args);
    // SplitOption separates the name from the value at the first "=". ValueOf uses that value, or
    // takes the cursor's next argument when there is none.
    const auto valueOfNext = [&cursor] { return cursor.ValueOf(SplitOption(cursor.Next())); };
    EXPECT_EQ(valueOfNext(), "a=b.csv");  // split at the first "=" only
    EXPECT_EQ(valueOfNext(), "-");        // the next argument, whatever it looks like
    EXPECT_EQ(valueOfNext(), "");         // "=" with nothing after it is an empty value
    // A missing value is reported by throwing UsageError, with a message that names the option.
    try {
        valueOfNext();
        FAIL() << "--mag at the end has no value";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.message, "--mag needs a value");
    }
    // Reading "--mag" consumed the last argument, so the cursor has nothing left even though its
    // value was missing.
    EXPECT_TRUE(cursor.AtEnd());

    // An option without "=" keeps its whole text as the name and has no value at all, unlike the
    // empty value of "--log=".
    const OptionArgument plain = SplitOption("--satnogs");
    EXPECT_EQ(plain.name, "--satnogs");
    EXPECT_FALSE(plain.value.has_value());
}

TEST(CommandLine, HelpVersionAndUsageErrorTexts) {
    EXPECT_TRUE(IsHelpOption("--help"));
    EXPECT_TRUE(IsHelpOption("-h"));
    EXPECT_FALSE(IsHelpOption("--help=1"));
    EXPECT_TRUE(IsVersionOption("--version"));
    EXPECT_FALSE(IsVersionOption("-v"));
    EXPECT_EQ(VersionText("kestralix"), std::string("kestralix ") + kProgramVersionText + "\n");

    // ReportUsageError writes the program name, the message and the usage text to the given
    // stream, and returns 2 as the exit status.
    std::ostringstream err;
    EXPECT_EQ(ReportUsageError(err, "kestralix-decode", UsageError{"no FILE given"}, "usage: x\n"),
              2);
    EXPECT_EQ(err.str(), "kestralix-decode: no FILE given\nusage: x\n");
}

}  // namespace
}  // namespace kx
