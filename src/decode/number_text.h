#pragma once
// The default text of a number, as the record view and the exports write it.

#include <cstddef>
#include <string>
#include <string_view>

namespace kx {

// 15 significant digits, trailing zeros dropped, no thousands grouping, exponent form for very
// large and very small magnitudes (1E-05, 1E+15) -- C's "%.15G" -- with the given decimal
// separator in place of ".".
std::string DefaultNumberText(double value, const std::string& decimalSeparator);

// The room WriteDefaultNumberText needs, besides the decimal separator's length.
inline constexpr std::size_t kDefaultNumberTextRoom = 40;

// The same text written at `out`, which has room for kDefaultNumberTextRoom bytes plus the
// separator's; returns the end of the text. `likelyPlaces` (1 to 6; 0 for none) is the number
// of decimal places tried first, as a channel scaled to hundredths or millionths suggests; any
// value still gets its own text.
char* WriteDefaultNumberText(char* out, double value, std::string_view decimalSeparator,
                             int likelyPlaces = 0);

// The same text, appended to `out`.
void AppendDefaultNumberText(std::string& out, double value, const std::string& decimalSeparator);

// Uses the decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG).
std::string DefaultNumberText(double value);

// The user's decimal separator, read once from the environment's locale; "." when the locale
// is unknown to the system.
const std::string& UserDecimalSeparator();

}  // namespace kx
