#include "decode/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kx {

namespace {

// The texts of 0 to 9999, each in four bytes with zeros after it.
constexpr auto kFourDigitTexts = [] {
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

constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
constexpr double kPowersOfTenFrom1Em4[] = {1e-4, 1e-3, 1e-2, 1e-1, 1,    1e1,  1e2,  1e3,  1e4, 1e5,
                                           1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14};
constexpr std::uint64_t kWholePowersOfTen[] = {1,
                                               10,
                                               100,
                                               1'000,
                                               10'000,
                                               100'000,
                                               1'000'000,
                                               10'000'000,
                                               100'000'000,
                                               1'000'000'000,
                                               10'000'000'000,
                                               100'000'000'000,
                                               1'000'000'000'000,
                                               10'000'000'000'000,
                                               100'000'000'000'000,
                                               1'000'000'000'000'000,
                                               10'000'000'000'000'000,
                                               100'000'000'000'000'000,
                                               1'000'000'000'000'000'000};

// When m / 10^k reads back as exactly `value`, with m of at most 15 digits, those digits are
// also `value` rounded to 15 places (a normal double's rounding error is far below half a unit
// in the 15th digit), and plain decimal layout applies from 1E-04 up. Writes them, with the
// separator before the last k and the fraction's trailing zeros dropped, and returns the end;
// nullptr when m / 10^k is not the value.
char* WriteAsDecimalPlaces(char* out, double value, double magnitude, int k,
                           std::string_view decimalSeparator) {
    constexpr std::int64_t kSixteenDigits = 1'000'000'000'000'000;
    // Compared before the conversion: a channel's likely places may scale a large value
    // beyond what an int64_t holds.
    const double rounded = magnitude * kPowersOfTen[k] + 0.5;
    if (rounded >= kSixteenDigits) return nullptr;
    const auto m = static_cast<std::int64_t>(rounded);
    if (static_cast<double>(m) / kPowersOfTen[k] != magnitude) return nullptr;
    // The digits go straight to `out` and are moved right to make room; loops over a few
    // bytes, where copies of variable length would each be a library call.
    char* const limit = out + kDefaultNumberTextRoom;
    if (value < 0) *out++ = '-';
    char* end = std::to_chars(out, limit, m).ptr;
    int places = k;
    while (places > 0 && end[-1] == '0') {
        --end;
        --places;
    }
    const int length = static_cast<int>(end - out);
    const int wholeDigits = length - places;
    const int separator = static_cast<int>(decimalSeparator.size());
    // Below 1 the text starts "0", the separator and the zeros before m's first digit.
    const int moved = wholeDigits > 0 ? wholeDigits : 0;
    const int shift = wholeDigits > 0 ? separator : 1 + separator - wholeDigits;
    for (int i = length - 1; i >= moved; --i) out[i + shift] = out[i];
    char* at = out + moved;
    if (wholeDigits <= 0) *at++ = '0';
    for (char c : decimalSeparator) *at++ = c;
    for (int i = wholeDigits; i < 0; ++i) *at++ = '0';
    return end + shift;
}

// "%.15G" of a value from 1E-04 up to below 1E+15, worked out exactly in integers in about
// half the time of to_chars with a precision. The magnitude is mantissa / 2^shift, so its
// digits up to 10^-p are mantissa * 10^p / 2^shift, rounded. Returns nullptr for an exact tie
// (printf's rule for it is left to to_chars) and for a value that rounds up to 1E+15.
char* WriteFifteenSignificantDigits(char* out, double value, double magnitude,
                                    std::string_view decimalSeparator) {
    __extension__ typedef unsigned __int128 Wide;
    constexpr std::uint64_t kFifteenDigits = 1'000'000'000'000'000;
    constexpr std::uint64_t kFourteenDigits = kFifteenDigits / 10;
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - binaryExponent;  // 3 to 66 in this range
    if (shift <= 0 || shift >= 100) return nullptr;
    const Wide below = (Wide{1} << shift) - 1;

    // e: the power of ten of the first digit, so that the 15 digits are the value * 10^(14 - e).
    int e = 14;
    while (e > -4 && magnitude < kPowersOfTenFrom1Em4[e + 4]) --e;
    std::uint64_t digits = 0;
    Wide rest = 0;
    for (;;) {
        const Wide scaled = Wide{mantissa} * kWholePowersOfTen[14 - e];
        digits = static_cast<std::uint64_t>(scaled >> shift);
        rest = scaled & below;
        if (digits < kFourteenDigits && e > -4) {
            --e;  // the estimate of e was one too high
        } else if (digits >= kFifteenDigits && e < 14) {
            ++e;
        } else {
            break;
        }
    }
    if (digits < kFourteenDigits || digits >= kFifteenDigits) return nullptr;
    const Wide half = Wide{1} << (shift - 1);
    if (rest == half) return nullptr;
    if (rest > half && ++digits == kFifteenDigits) {
        if (e == 14) return nullptr;
        digits = kFourteenDigits;
        ++e;
    }

    char text[16];
    std::to_chars(text, text + sizeof text, digits);
    int length = 15;
    const int wholeDigits = e + 1;
    while (length > std::max(wholeDigits, 0) && text[length - 1] == '0') --length;
    if (value < 0) *out++ = '-';
    if (wholeDigits > 0) {
        out = std::copy(text, text + std::min(wholeDigits, length), out);
        if (length > wholeDigits) {
            out = WriteText(out, decimalSeparator);
            out = std::copy(text + wholeDigits, text + length, out);
        }
        return out;
    }
    *out++ = '0';
    out = WriteText(out, decimalSeparator);
    out = std::fill_n(out, -wholeDigits, '0');
    return std::copy(text, text + length, out);
}

// The text of a value that is not a whole number below 1E+15.
char* WriteNonWholeNumberText(char* out, double value, int likelyPlaces,
                              std::string_view decimalSeparator) {
    const double magnitude = std::fabs(value);
    if (likelyPlaces > 0 && likelyPlaces <= 6 && magnitude >= 1e-4 && magnitude < 1e15) {
        if (char* end =
                WriteAsDecimalPlaces(out, value, magnitude, likelyPlaces, decimalSeparator)) {
            return end;
        }
    }
    // Most values are a whole number of hundredths or millionths (gyroscopes, GPS). Any number
    // of places that passes gives the same text, and a value that is m / 10^j is also
    // (m * 10^(k - j)) / 10^k for every k above j: so hundredths are tried, then the most
    // places (up to 6) that keep m within 15 digits, and no others.
    if (magnitude >= 1e-4 && magnitude < 1e15) {
        int most = 6;
        while (most > 1 && magnitude * kPowersOfTen[most] >= 1e15) --most;
        constexpr int kHundredths = 2;
        if (most > kHundredths) {
            if (char* end =
                    WriteAsDecimalPlaces(out, value, magnitude, kHundredths, decimalSeparator)) {
                return end;
            }
        }
        if (char* end = WriteAsDecimalPlaces(out, value, magnitude, most, decimalSeparator)) {
            return end;
        }
        if (char* end = WriteFifteenSignificantDigits(out, value, magnitude, decimalSeparator)) {
            return end;
        }
    }
    return WriteRoundedTo15Digits(out, value, decimalSeparator);
}

}  // namespace

char* WriteDefaultNumberText(char* out, double value, std::string_view decimalSeparator,
                             int likelyPlaces) {
    if (std::fabs(value) < 10000) {
        // Most channels hold small whole numbers: their texts are copied from a table, four
        // bytes at once, with the length worked out beside them rather than digit by digit.
        const auto whole = static_cast<std::int32_t>(value);
        if (static_cast<double>(whole) == value) {
            *out = '-';
            out += whole < 0;
            const auto magnitude = static_cast<std::uint32_t>(whole < 0 ? -whole : whole);
            std::memcpy(out, kFourDigitTexts[magnitude].data(), 4);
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
    return WriteNonWholeNumberText(out, value, likelyPlaces, decimalSeparator);
}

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

namespace {

// Whether the numbers' locale that LC_ALL, LC_NUMERIC and LANG name, in that order, is C or
// POSIX (with any codeset, such as C.UTF-8), whose decimal separator is ".": then no locale
// files need to be opened to learn it.
bool NumbersInCLocale() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string_view locale = value;
        return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
    }
    return true;
}

}  // namespace

const std::string& UserDecimalSeparator() {
    static const std::string separator = [] {
        std::string result = ".";
        if (NumbersInCLocale()) return result;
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
