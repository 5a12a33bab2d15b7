// The time texts and the default number text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <vector>

#include "decode/channel_table.h"
#include "decode/clock.h"
#include "decode/number_text.h"
#include "decode/value_text.h"

namespace kx {
namespace {

// Each case is a seconds count and the exact text FormatUnixSeconds must give for it:
// year-month-day and hour:minute:second, with any fraction of a second cut off rather than
// rounded, so 86399.9999 is written as 86399, one second before the second day begins.
TEST(FormatUnixSeconds, WritesTheOnBoardForm) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {1668023446, "2022-11-09 19:50:46"},
        {1668000000, "2022-11-09 13:20:00"},
        {951782400, "2000-02-29 00:00:00"},
        {2147483647, "2038-01-19 03:14:07"},
        {2147483648.0, "2038-01-19 03:14:08"},    // past the 32-bit signed range
        {4294967295.0, "2106-02-07 06:28:15"},    // largest on-board time
        {1680336930.999, "2023-04-01 08:15:30"},  // the fraction is cut off, not rounded
        {86399.9999, "1970-01-01 23:59:59"},
    };
    // Every case is checked on its own, so one wrong text does not hide the others, and the
    // seconds value is printed with any failure.
    for (const auto& c : cases) EXPECT_EQ(FormatUnixSeconds(c.seconds), c.text) << c.seconds;
}

// NaN, infinity and values of magnitude 1e300 cannot be written as a calendar date, so each must
// give an empty text rather than some date.
TEST(FormatUnixSeconds, GivesAnEmptyTextWhenNoDateCanBeWritten) {
    EXPECT_EQ(FormatUnixSeconds(std::nan("")), "");
    EXPECT_EQ(FormatUnixSeconds(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(FormatUnixSeconds(1e300), "");
    EXPECT_EQ(FormatUnixSeconds(-1e300), "");
}

// The date of the last time written is kept: times that go back and forth across midnight,
// years and 1970 must each get their own date.
TEST(FormatUnixSeconds, GivesEachTimeItsOwnDateWhenDaysAlternate) {
    // The reference text comes from the C library: gmtime_r breaks the whole seconds into UTC
    // fields, and strftime writes them in the same form FormatUnixSeconds uses.
    const auto reference = [](std::int64_t seconds) {
        const auto time = static_cast<std::time_t>(seconds);
        std::tm t{};
        gmtime_r(&time, &t);
        char text[40];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
        return std::string(text);
    };
    // A fixed seed gives the same random times on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    // The fixed list steps across midnight forward and back (86399, 86400, 86399), goes below zero
    // (-1, -86401) and crosses two more day boundaries in both directions. A date wrongly kept
    // from the previous call would show up in one of these.
    std::vector<std::int64_t> times = {86399, 86400, 86399, -1, 0, -86401, 951782399, 951782400,
                                       951868800, 951782400, 1704067199, 1704067200, 1704067199};
    for (int i = 0; i < 2000; ++i) {
        // random() % 60000 - 10000 gives a day from -10000 to 49999, so the times run from before
        // 1970 to well past the 32-bit signed range.
        const std::int64_t day = static_cast<std::int64_t>(random() % 60000) - 10000;
        times.push_back(day * 86400 + static_cast<std::int64_t>(random() % 86400));
        // The second time lies within 3 seconds of the first (random() % 7 - 3 is -3 to 3), so
        // neighbouring times often share a day or straddle a midnight.
        times.push_back(times.back() + static_cast<std::int64_t>(random() % 7) - 3);
    }
    for (const std::int64_t seconds : times) {
        // The conversion to double is exact for these integers, because each one is far below
        // 2^53.
        EXPECT_EQ(FormatUnixSeconds(static_cast<double>(seconds)), reference(seconds)) << seconds;
    }
}

// Each case is a millisecond count since 1970 and the text it must give, always with exactly three
// fraction digits.
TEST(ReceptionTimestampText, WritesOneClockReadingToTheMillisecond) {
    const struct {
        std::int64_t millis;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00.000"},
        {1668023446125, "2022-11-09 19:50:46.125"},
        {1668023446008, "2022-11-09 19:50:46.008"},
        // Late in the day a 32-bit float of the seconds since midnight loses milliseconds.
        {1668038399999, "2022-11-09 23:59:59.999"},
        {1680336930125, "2023-04-01 08:15:30.125"},
    };
    for (const auto& c : cases) {
        // The count is wrapped in UtcMillis before formatting, and the raw count is printed with
        // any failure.
        EXPECT_EQ(ReceptionTimestampText(UtcMillis{c.millis}), c.text) << c.millis;
    }
}

// With no argument, ReceptionTimestampText reads the current clock, so only the shape can be
// checked: a four-digit year, two-digit fields and three millisecond digits, 23 characters in all.
TEST(ReceptionTimestampText, HasTheTwentyThreeCharacterFormNow) {
    const std::string now = ReceptionTimestampText();
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")))
        << now;
}

// Each case is a text and either the milliseconds it must read as or nullopt where it must be
// refused. A space or a T between date and time, an optional three-digit fraction and an optional
// " UTC" are accepted exactly. Other separators, lower case, a trailing space, a Z, two fraction
// digits and impossible dates or times are refused.
TEST(TimeText, ReadsTheFormsTheSourcesWriteAndNothingElse) {
    const struct {
        const char* text;
        std::optional<std::int64_t> millis;
    } cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"2023-04-01 08:15:30", 1680336930000},
        {"2023-04-01 08:15:30.125", 1680336930125},
        {"2023-04-01 08:15:30.125 UTC", 1680336930125},
        {"2023-04-01 08:15:30 UTC", 1680336930000},
        {"2023-04-01T08:15:30.125 UTC", 1680336930125},
        {"1969-12-31 23:59:59.875", -125},
        {"2023-04-01T08:15:30", 1680336930000},
        {"2024-02-29 23:59:59.999", 1709251199999},
        {"", std::nullopt},
        {"2023-04-01 08:15:30.12", std::nullopt},
        {"2023-02-29 08:15:30", std::nullopt},
        {"2023-13-01 08:15:30", std::nullopt},
        {"2023-04-01 24:00:00", std::nullopt},
        {"2023-04-01 08:60:00", std::nullopt},
        {"2023-04-01 08:15:3x", std::nullopt},
        {"2023/04/01 08:15:30", std::nullopt},
        {"2023-04-01 08:15:30,125", std::nullopt},
        {"2023-04-01 08:15:30 utc", std::nullopt},
        {"2023-04-01 08:15:30.125 UTC ", std::nullopt},
        {"2023-04-01 08:15:30Z", std::nullopt},
        {"2023-04-01", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeTextUnixMillis(c.text), c.millis) << c.text;
        // The chart's seconds: the same moment, or NaN.
        const double seconds = TimeTextUnixSeconds(c.text);
        // TimeTextUnixSeconds must agree with TimeTextUnixMillis: the same moment divided by 1000
        // where the text is read, so 1680336930125 ms gives 1680336930.125 s, and NaN where it is
        // refused.
        if (c.millis) {
            // The comparison is exact, so the seconds must equal this quotient bit for bit.
            EXPECT_EQ(seconds, static_cast<double>(*c.millis) / 1000) << c.text;
        } else {
            EXPECT_TRUE(std::isnan(seconds)) << c.text;
        }
    }
}

// DefaultNumberText must match printf's %.15G. That means fifteen significant digits with trailing
// zeros dropped, and a capital E with at least two exponent digits once the exponent is below -4
// or at least 15. So 0.0001 stays plain, 0.00001 becomes 1E-05, and 1e15 becomes 1E+15. Negative
// zero is written as 0.
TEST(DefaultNumberText, WritesFifteenSignificantDigitsLikePercentG) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-48400, "-48400"},
        {123.45, "123.45"},
        {0.01, "0.01"},
        {10.000000000002274, "10.0000000000023"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {4294967295.0, "4294967295"},
        {999999999999999, "999999999999999"},
        {1e15, "1E+15"},
        {-1.5e20, "-1.5E+20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-0.000001, "-1E-06"},
        {44.9999998769603, "44.9999998769603"},
    };
    // The separator is passed as "." so that the cases do not depend on the locale.
    for (const auto& c : cases) EXPECT_EQ(DefaultNumberText(c.value, "."), c.text) << c.text;
}

// The number text takes shortcuts for whole numbers and for whole hundredths and millionths;
// every value the decoder can store, and random bit patterns, must still match printf.
TEST(DefaultNumberText, MatchesPrintfOnDecodedAndRandomValues) {
    // printfText is the reference, %.15G, except that any zero, including -0.0, is written as "0",
    // whereas printf would write "-0" for negative zero.
    const auto printfText = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.15G", v);
        return std::string(v == 0 ? "0" : text);
    };
    // All values are gathered first and then compared with ASSERT, so the first mismatch stops the
    // test.
    std::vector<double> values;
    // raw walks the signed 16-bit range in steps of 7. The three scalings below give whole
    // hundredths, whole tenths scaled by 100, and whole millionths, which are the cases the
    // shortcuts are for.
    for (int raw = -32768; raw <= 32767; raw += 7) {
        values.push_back(raw / 100.0);                // gyroscopes
        values.push_back(100 * (raw / 10.0 - 1066));  // magnetometer
        values.push_back(raw * 65537.0 / 1000000);    // GPS
    }
    // Every whole number from -10001 to 10001 goes through the whole-number shortcut.
    for (int whole = -10001; whole <= 10001; ++whole) values.push_back(whole);
    std::mt19937_64 random(20221109);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        double v;
        // Copying 64 random bits into a double gives any bit pattern, including NaN, infinities,
        // subnormals and huge exponents.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        // bits >> 11 keeps 53 bits, which a double holds exactly. Scaled by 2^-40, the value has a
        // fractional part and a magnitude below 2^13, that is 8192.
        values.push_back(std::ldexp(static_cast<double>(bits >> 11), -40));
        // Full mantissas in every decade written without an exponent.
        values.push_back(std::ldexp(static_cast<double>(bits >> 11), -53) *
                         std::pow(10.0, static_cast<int>(bits % 20) - 4));
    }
    // Exact ties at the fifteenth digit, and values that round up to the next decade.
    for (double v : {100000000000000.5, 100000000000001.5, 0.5000000000000005, 999999999999999.9,
                     99999999.99999999, 9.9999999999999995, 0.00099999999999999999}) {
        // Each value and its negation are both checked, so the sign cannot change the rounding.
        values.push_back(v);
        values.push_back(-v);
    }
    for (double v : values) ASSERT_EQ(DefaultNumberText(v, "."), printfText(v)) << v;
    // The CSV export tries a channel's likely places first (hundredths, millionths): any
    // value, however large, must still get printf's text that way.
    for (double v : values) {
        // Places 2 and 6 ask WriteDefaultNumberText to try hundredths and millionths first, and
        // whatever the value, the result must still be printf's text.
        for (const int places : {2, 6}) {
            // The buffer holds kDefaultNumberTextRoom plus one bytes. The text is taken from its
            // start to the returned end pointer, so no terminator is relied on.
            char text[kDefaultNumberTextRoom + 1];
            const char* end = WriteDefaultNumberText(text, v, ".", places);
            ASSERT_EQ(std::string_view(text, static_cast<std::size_t>(end - text)), printfText(v))
                << v << " " << places;
        }
    }
}

// The given separator replaces only the decimal point, in plain and exponent forms alike. 1e-5 has
// no fraction digits, so no separator appears in 1E-05.
TEST(DefaultNumberText, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(DefaultNumberText(123.45, ","), "123,45");
    EXPECT_EQ(DefaultNumberText(-0.5, ","), "-0,5");
    EXPECT_EQ(DefaultNumberText(1.5e-5, ","), "1,5E-05");
    EXPECT_EQ(DefaultNumberText(1e-5, ","), "1E-05");
    EXPECT_EQ(DefaultNumberText(1234567, ","), "1234567");  // never a thousands separator
}

TEST(DefaultNumberText, FollowsTheUserLocale) {
    // The tests run with LC_ALL=C.
    EXPECT_EQ(UserDecimalSeparator(), ".");
    // Without a separator argument, DefaultNumberText uses the user's separator, which is a point
    // under the C locale.
    EXPECT_EQ(DefaultNumberText(0.5), "0.5");
}

// ChannelValueText picks the text by channel. Channel 43 is written as a date from seconds, and
// channel 51 as a state word for 0, 1 and 2, with nullopt for any other value. Channel 28 is
// written as a plain number.
TEST(ChannelValueText, ShowsDatesStateWordsAndNumbers) {
    EXPECT_EQ(ChannelValueText(43, 0), "1970-01-01 00:00:00");
    EXPECT_EQ(ChannelValueText(51, 0), "OFF");
    EXPECT_EQ(ChannelValueText(51, 1), "ON");
    EXPECT_EQ(ChannelValueText(51, 2), "UNDEF");
    EXPECT_EQ(ChannelValueText(51, 3), std::nullopt);
    EXPECT_EQ(ChannelValueText(28, -1.25), "-1.25");
}

// The window rounds to what the channel's scaling can carry; the files keep the exact text.
TEST(ShownValueText, RoundsToTheChannelsPlaces) {
    // Each case gives the window text and, where it is not null, the file text. At the channel's
    // places 689.999999999998 shows as 690 and -0.004 at hundredths shows as 0, not -0, while the
    // file text keeps fifteen significant digits.
    const struct {
        int channel;
        double value;
        const char* shown;
        const char* exact;
    } cases[] = {
        {kMagnZChannel, 689.999999999998, "690", "689.999999999998"},
        {28, 1.2300000000000002, "1.23", "1.23"},
        {28, -0.004, "0", "-0.004"},
        {44, 29.850766000000004, "29.850766", "29.850766"},
        {46, -0.0000004, "0", nullptr},
        {0, 171, "171", "171"},
        {43, 86400, "1970-01-02 00:00:00", "1970-01-02 00:00:00"},
        {51, 1, "ON", "ON"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the channel number to every failure in this loop body.
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(ShownValueText(c.channel, c.value), c.shown);
        // A null exact text leaves the file text unchecked for that case.
        if (c.exact != nullptr) {
            EXPECT_EQ(ChannelValueText(c.channel, c.value), c.exact);
        }
    }
    // A state value with no word gives no shown text either.
    EXPECT_EQ(ShownValueText(51, 3), std::nullopt);
}

}  // namespace
}  // namespace kx
