/*
 * Writes records and alarm changes as InfluxDB line protocol text. InfluxPointMillis picks a
 * point's time, IsValidStationName and EscapeInfluxTag prepare the station tag, and the two Append
 * functions each add one line to a caller's buffer. Numbers go through std::to_chars, which gives
 * the shortest text that reads back as the same value.
 */
#include "archive/influx_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "archive/record_times.h"
#include "decode/channel_table.h"
#include "decode/clock.h"
#include "decode/value_text.h"
#include "util/utf8_text.h"

namespace kx {

std::optional<std::int64_t> InfluxPointMillis(const TelemetryRecord& record,
                                              std::string_view frame) {
    // Reception time comes first; the on-board time is used only when the record has one and the
    // frame yields seconds: 12 s becomes 12000 ms.
    if (const auto rx = TimeTextUnixMillis(record.RxTimestamp)) return rx;
    if (record.ObcTimestamp.empty()) return std::nullopt;
    if (const auto obc = OnBoardUnixSeconds(frame)) return *obc * 1000;
    return std::nullopt;
}

bool IsValidStationName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        // EscapeInfluxTag does not escape a backslash, so a name holding one is refused here.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return false;
    }
    return IsValidUtf8(name);
}

std::string EscapeInfluxTag(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        if (c == ',' || c == ' ' || c == '=') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

namespace {

void AppendNumber(std::string& out, auto number) {
    char text[32];
    // 32 characters hold any int64 or the shortest text of any double.
    char* end = std::to_chars(text, text + sizeof text, number).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
}

}  // namespace

void AppendInfluxAlarmLine(std::string& out, const AlarmEvent& event,
                           std::string_view escapedStation, std::int64_t millis) {
    out += kInfluxAlarmMeasurement;
    out += ",channel=";
    out += event.Key();
    out += ",station=";
    out += escapedStation;
    out += " level=";
    // The level goes out as an integer field, marked by the "i" suffix.
    AppendNumber(out, static_cast<int>(event.level));
    out += "i,value=";
    AppendNumber(out, ExportedValue(event.value));
    out += ' ';
    AppendNumber(out, millis);
    out += '\n';
}

void AppendInfluxLine(std::string& out, const TelemetryRecord& record,
                      std::string_view escapedStation, std::int64_t millis,
                      const std::vector<std::string>& derivedKeys) {
    out += kInfluxMeasurement;
    out += ",station=";
    out += escapedStation;
    char number[32];
    // Every channel is written on every line, so each point has the same base fields.
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        out += i == 0 ? ' ' : ',';
        out += kChannelTable[i].key;
        out += '=';
        // The value the CSV shows, in the shortest text that reads back as it; a whole number
        // without a decimal point is still a float field in line protocol (integers carry an
        // "i").
        char* end =
            std::to_chars(number, number + sizeof number, ExportedValue(record.ChannelValues[i]))
                .ptr;
        out.append(number, static_cast<std::size_t>(end - number));
    }
    // Only as many derived fields as there are both keys and values; extra keys or values are
    // ignored.
    const std::size_t derived = std::min(derivedKeys.size(), record.DerivedValues.size());
    for (std::size_t i = 0; i < derived; ++i) {
        // NaN stands for a derived value the record lacks; that field is left out.
        if (std::isnan(record.DerivedValues[i])) continue;
        out += ',';
        out += derivedKeys[i];
        out += '=';
        char* end = std::to_chars(number, number + sizeof number, record.DerivedValues[i]).ptr;
        out.append(number, static_cast<std::size_t>(end - number));
    }
    out += ' ';
    // The time is written in milliseconds, matching the "precision=ms" that InfluxWriteUrl adds to
    // the write URL.
    char* end = std::to_chars(number, number + sizeof number, millis).ptr;
    out.append(number, static_cast<std::size_t>(end - number));
    out += '\n';
}

}  // namespace kx
