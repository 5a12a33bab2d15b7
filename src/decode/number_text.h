#pragma once
// The default text of a number, as the record view and the exports write it.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kx {

// 15 significant digits, trailing zeros dropped, no thousands grouping, exponent form for very
// large and very small magnitudes (1E-05, 1E+15) -- C's "%.15G" -- with the given decimal
// separator in place of ".".
std::string DefaultNumberText(double value, const std::string& decimalSeparator);

// The room WriteDefaultNumberText needs, besides the decimal separator's length.
inline constexpr std::size_t kDefaultNumberTextRoom = 40;

namespace detail {
// WriteDefaultNumberText for a value that is not a whole number below 1E+15.
char* WriteNonWholeNumberText(char* out, double value, int likelyPlaces,
                              std::string_view decimalSeparator);

// The texts of 0 to 9999, each in four bytes with zeros after it.
inline constexpr auto kFourDigitTexts = [] {
    std::array<std::array<char, 4>, 10000> texts{};
    for (int n = 0; n < 10000; ++n) {
        const int length = 1 + (n >= 10) + (n >= 100) + (n >= 1000);
        for (int i = length - 1, rest = n; i >= 0; --i, rest /= 10) {
            texts[static_cast<std::size_t>(n)][static_cast<std::size_t>(i)] =
                static_cast<char>('0' + rest % 10);
        }
    }
    return texts;
}();
}  // namespace detail

// The same text written at `out`, which has room for kDefaultNumberTextRoom bytes plus the
// separator's; returns the end of the text. Inline for the whole numbers that most channels
// hold: the exports write 52 numbers per record. `likelyPlaces` (1 to 6; 0 for none) is the
// number of decimal places tried first, as a channel scaled to hundredths or millionths
// suggests; any value still gets its own text.
inline char* WriteDefaultNumberText(char* out, double value, std::string_view decimalSeparator,
                                    int likelyPlaces = 0) {
    if (std::fabs(value) < 10000) {
        // Most channels hold small whole numbers: their texts are copied from a table, four
        // bytes at once, with the length worked out beside them rather than digit by digit.
        const auto whole = static_cast<std::int32_t>(value);
        if (static_cast<double>(whole) == value) {
            *out = '-';
            out += whole < 0;
            const auto magnitude = static_cast<std::uint32_t>(whole < 0 ? -whole : whole);
            std::memcpy(out, detail::kFourDigitTexts[magnitude].data(), 4);
            return out + 1 + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000);
        }
    }
    if (std::fabs(value) < 1e15) {
        // Whole numbers below 1E+15 are written as plain integers, "-0" as "0".
        const auto whole = static_cast<std::int64_t>(value);
        if (static_cast<double>(whole) == value) {
            return std::to_chars(out, out + kDefaultNumberTextRoom, whole).ptr;
        }
    }
    return detail::WriteNonWholeNumberText(out, value, likelyPlaces, decimalSeparator);
}

// The same text, appended to `out`.
void AppendDefaultNumberText(std::string& out, double value, const std::string& decimalSeparator);

// Uses the decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG).
std::string DefaultNumberText(double value);

// The user's decimal separator, read once from the environment's locale; "." when the locale
// is unknown to the system.
const std::string& UserDecimalSeparator();

}  // namespace kx
