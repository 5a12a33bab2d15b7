// Line-protocol escaping, as a round trip: every line written for any valid station and any
// channel values parses back, by the rules of line protocol, to the same measurement, the
// same station tag, the same fields with the values the CSV shows, and the same time.

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "archive/influx_line.h"
#include "decode/channel_table.h"
#include "decode/value_text.h"
#include "fuzz_support.h"

namespace {

// Reads a measurement or tag value up to an unescaped `ends` character (',', ' ', '=' may be
// escaped by a backslash); sets `at` past it.
std::string ReadEscaped(std::string_view line, std::size_t& at, std::string_view ends) {
    std::string value;
    while (at < line.size() && ends.find(line[at]) == std::string_view::npos) {
        if (line[at] == '\\' && at + 1 < line.size() &&
            std::string_view(", =").find(line[at + 1]) != std::string_view::npos) {
            ++at;
        }
        value += line[at++];
    }
    return value;
}

bool Expect(std::string_view line, std::size_t& at, char c) {
    if (at >= line.size() || line[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input: the station, a NUL, then the channel values' bytes and the time's.
    const std::string_view input = kx::fuzz::AsText(data, size);
    const auto nul = input.find('\0');
    if (nul == std::string_view::npos) return 0;
    const std::string_view station = input.substr(0, nul);
    if (!kx::IsValidStationName(station)) return 0;
    std::string_view rest = input.substr(nul + 1);

    kx::TelemetryRecord record;
    for (double& value : record.ChannelValues) {
        if (rest.size() < sizeof value) break;
        std::memcpy(&value, rest.data(), sizeof value);
        rest.remove_prefix(sizeof value);
        // Decoded channels are always finite numbers.
        if (!std::isfinite(value)) value = 0;
    }
    std::int64_t millis = 0;
    if (rest.size() >= sizeof millis) std::memcpy(&millis, rest.data(), sizeof millis);

    std::string line;
    kx::AppendInfluxLine(line, record, kx::EscapeInfluxTag(station), millis);

    std::size_t at = 0;
    if (ReadEscaped(line, at, ", ") != kx::kInfluxMeasurement) __builtin_trap();
    if (!Expect(line, at, ',')) __builtin_trap();
    if (ReadEscaped(line, at, "=") != "station" || !Expect(line, at, '=')) __builtin_trap();
    if (ReadEscaped(line, at, ", ") != station || !Expect(line, at, ' ')) __builtin_trap();
    for (std::size_t i = 0; i < kx::kChannelTable.size(); ++i) {
        if (i > 0 && !Expect(line, at, ',')) __builtin_trap();
        if (ReadEscaped(line, at, "=") != kx::kChannelTable[i].key || !Expect(line, at, '='))
            __builtin_trap();
        double value = 0;
        const auto parsed = std::from_chars(line.data() + at, line.data() + line.size(), value);
        const double exported = kx::ExportedValue(record.ChannelValues[i]);
        if (parsed.ec != std::errc() || std::memcmp(&value, &exported, sizeof value) != 0) {
            __builtin_trap();
        }
        at = static_cast<std::size_t>(parsed.ptr - line.data());
    }
    if (!Expect(line, at, ' ')) __builtin_trap();
    std::int64_t time = 0;
    const auto parsed = std::from_chars(line.data() + at, line.data() + line.size(), time);
    if (parsed.ec != std::errc() || time != millis) __builtin_trap();
    at = static_cast<std::size_t>(parsed.ptr - line.data());
    if (!Expect(line, at, '\n') || at != line.size()) __builtin_trap();
    return 0;
}
