#include "decode/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kx {

namespace {

char* WriteText(char* out, std::string_view text) {
    return std::copy(text.begin(), text.end(), out);
}

// "%.15G" through to_chars with a precision, which is defined as printf's "%.*g".
char* WriteRoundedTo15Digits(char* out, double value, std::string_view decimalSeparator) {
    char text[40];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
    for (char* c = text; c != end; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');  // 1e-05 -> 1E-05
    }
    const std::string_view digits(text, static_cast<std::size_t>(end - text));
    const auto dot = digits.find('.');
    if (dot == std::string_view::npos) return WriteText(out, digits);
    out = WriteText(out, digits.substr(0, dot));
    out = WriteText(out, decimalSeparator);
    return WriteText(out, digits.substr(dot + 1));
}

}  // namespace

namespace detail {

char* WriteNonWholeNumberText(char* out, double value, std::string_view decimalSeparator) {
    constexpr std::size_t kRoom = 32;  // the longest text without the separator, and then some
    const double magnitude = std::fabs(value);
    // Most values are a whole number of hundredths or millionths (gyroscopes, GPS). When
    // m / 10^k reads back as exactly `value`, with m of at most 15 digits, those digits are
    // also `value` rounded to 15 places (a normal double's rounding error is far below half a
    // unit in the 15th digit), and plain decimal layout applies from 1E-04 up.
    static constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    // Any m that passes the test serves, so a rounding that is off by one in a tie only sends
    // the value on to the next k or to the exact path.
    if (magnitude >= 1e-4 && magnitude < 1e15) {
        for (int k = 1; k <= 6; ++k) {
            const double scaled = magnitude * kPowersOfTen[k];
            if (scaled >= 1e15) break;
            const auto m = static_cast<std::int64_t>(scaled + 0.5);
            constexpr std::int64_t kSixteenDigits = 1'000'000'000'000'000;
            if (m >= kSixteenDigits || static_cast<double>(m) / kPowersOfTen[k] != magnitude) {
                continue;
            }
            const std::int64_t unit = static_cast<std::int64_t>(kPowersOfTen[k]);
            if (value < 0) *out++ = '-';
            out = std::to_chars(out, out + kRoom, m / unit).ptr;
            std::int64_t fraction = m % unit;
            int places = k;
            while (fraction != 0 && fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            out = WriteText(out, decimalSeparator);
            char digits[8];
            const char* end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
            out = std::fill_n(out, places - (end - digits), '0');
            return std::copy(static_cast<const char*>(digits), end, out);
        }
    }
    return WriteRoundedTo15Digits(out, value, decimalSeparator);
}

}  // namespace detail

void AppendDefaultNumberText(std::string& out, double value, const std::string& decimalSeparator) {
    const std::size_t start = out.size();
    out.resize(start + kDefaultNumberTextRoom + decimalSeparator.size());
    char* end = WriteDefaultNumberText(out.data() + start, value, decimalSeparator);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string DefaultNumberText(double value, const std::string& decimalSeparator) {
    std::string text;
    AppendDefaultNumberText(text, value, decimalSeparator);
    return text;
}

std::string DefaultNumberText(double value) {
    return DefaultNumberText(value, UserDecimalSeparator());
}

const std::string& UserDecimalSeparator() {
    static const std::string separator = [] {
        std::string result = ".";
        // newlocale reads LC_ALL, LC_NUMERIC and LANG without touching the global locale.
        if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
            if (const char* radix = nl_langinfo_l(RADIXCHAR, loc); radix && *radix) {
                result = radix;
            }
            freelocale(loc);
        }
        return result;
    }();
    return separator;
}

}  // namespace kx
