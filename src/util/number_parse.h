#pragma once
// Numbers read from a whole text, as given on a command line or in conf.ini: nothing when the
// text holds anything besides the number (no blanks, no sign "+").

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx {

std::optional<long> ParseWholeNumber(std::string_view text);

// A decimal number such as "0.5" or "2e3"; infinities and NaN are refused.
std::optional<double> ParseFiniteNumber(std::string_view text);

// A span of time given in seconds (0 to 10^9, a fraction to the millisecond: "5", "0.25"), in
// milliseconds; nothing for any other text.
std::optional<std::int64_t> ParseSecondsAsMillis(std::string_view text);

// A TCP port number from `lowest` to 65535; 0 is allowed only where it means "any free port".
std::optional<int> ParsePort(std::string_view text, int lowest = 1);

}  // namespace kx
