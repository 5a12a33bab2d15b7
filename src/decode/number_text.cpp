#include "decode/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kx {

namespace {

// "%.15G" through to_chars with a precision, which is defined as printf's "%.*g".
void AppendRoundedTo15Digits(std::string& out, double value, const std::string& decimalSeparator) {
    char text[40];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
    for (char* c = text; c != end; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');  // 1e-05 -> 1E-05
    }
    const std::string_view digits(text, static_cast<std::size_t>(end - text));
    const auto dot = digits.find('.');
    if (dot == std::string_view::npos) {
        out.append(digits);
        return;
    }
    out.append(digits.substr(0, dot));
    out.append(decimalSeparator);
    out.append(digits.substr(dot + 1));
}

}  // namespace

void AppendDefaultNumberText(std::string& out, double value, const std::string& decimalSeparator) {
    // The text of "%.15G" without printf's cost: the exports write 52 numbers per record.
    char text[40];
    if (std::trunc(value) == value && std::fabs(value) < 1e15) {
        // Whole numbers below 1E+15 are written as plain integers, "-0" as "0".
        const char* end =
            std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value)).ptr;
        out.append(text, static_cast<std::size_t>(end - text));
        return;
    }
    // Most values are a whole number of hundredths or millionths (gyroscopes, GPS). When
    // m / 10^k reads back as exactly `value`, with m of at most 15 digits, those digits are
    // also `value` rounded to 15 places (a normal double's rounding error is far below half a
    // unit in the 15th digit), and plain decimal layout applies from 1E-04 up.
    static constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    if (std::fabs(value) >= 1e-4 && std::fabs(value) < 1e15) {
        for (int k = 1; k <= 6; ++k) {
            const double scaled = std::round(value * kPowersOfTen[k]);
            if (std::fabs(scaled) >= 1e15 || scaled / kPowersOfTen[k] != value) continue;
            const auto m = static_cast<std::int64_t>(std::fabs(scaled));
            const std::int64_t unit = static_cast<std::int64_t>(kPowersOfTen[k]);
            if (value < 0) out += '-';
            const char* end = std::to_chars(text, text + sizeof text, m / unit).ptr;
            out.append(text, static_cast<std::size_t>(end - text));
            std::int64_t fraction = m % unit;
            int places = k;
            while (fraction != 0 && fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            out += decimalSeparator;
            end = std::to_chars(text, text + sizeof text, fraction).ptr;
            out.append(static_cast<std::size_t>(places) - static_cast<std::size_t>(end - text),
                       '0');
            out.append(text, static_cast<std::size_t>(end - text));
            return;
        }
    }
    AppendRoundedTo15Digits(out, value, decimalSeparator);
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
