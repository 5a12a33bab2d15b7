/*
 * Reads numbers from whole texts, such as command-line arguments or conf.ini values, and returns
 * nothing rather than a partial value. FromWholeText runs std::from_chars and checks that it used
 * every character. The public parsers add range checks on top of it, so each one also refuses
 * whatever the parser it builds on refuses.
 */
#include "util/number_parse.h"

#include <charconv>
#include <cmath>

namespace kx {
namespace {

template <typename Number>
std::optional<Number> FromWholeText(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // stop != end refuses trailing text such as "5s" or "80 ", which from_chars would otherwise
    // leave unread. An empty text, or a value out of the type's range, sets error instead.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<long> ParseWholeNumber(std::string_view text) {
    return FromWholeText<long>(text);
}

std::optional<double> ParseFiniteNumber(std::string_view text) {
    const auto value = FromWholeText<double>(text);
    // from_chars for double accepts "inf" and "nan", so the finiteness check is what refuses them.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<int> ParsePort(std::string_view text, int lowest) {
    const auto value = ParseWholeNumber(text);
    if (!value || *value < lowest || *value > 65535) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<std::int64_t> ParseSecondsAsMillis(std::string_view text) {
    const auto seconds = ParseFiniteNumber(text);
    if (!seconds || *seconds < 0 || *seconds > 1e9) return std::nullopt;
    // "0.25" gives 250 and "0.0004" rounds to 0. The 1e9 cap keeps the product at most 1e12, well
    // inside int64_t.
    return std::llround(*seconds * 1000);
}

}  // namespace kx
