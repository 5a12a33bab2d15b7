#pragma once
// Records as InfluxDB line protocol: measurement "kestralix", tag "station", one float field
// per channel named by its key, and the time in milliseconds since 1970.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/record_store.h"
#include "limits/alarm_evaluator.h"
#include "util/utf8_text.h"

namespace kx {

inline constexpr std::string_view kInfluxMeasurement = "kestralix";
// The changes of alarm levels, with limits in use: one point per change.
inline constexpr std::string_view kInfluxAlarmMeasurement = "kestralix_alarms";

// The point's time in milliseconds: the reception time, or where the record has none the
// on-board time; nothing when it has neither.
std::optional<std::int64_t> InfluxPointMillis(const TelemetryRecord& record,
                                              std::string_view frame);

// Whether `name` can be a station tag: valid UTF-8, not empty, no control character, no
// backslash.
bool IsValidStationName(std::string_view name);

// The tag value with the characters that line protocol gives a meaning (comma, blank, "=")
// escaped.
std::string EscapeInfluxTag(std::string_view value);

// Appends "kestralix,station=<tag> <fields> <millis>\n"; `escapedStation` is already escaped.
// The record's derived values follow the channels as fields named `derivedKeys`; a derived
// channel without a value on the record has no field.
void AppendInfluxLine(std::string& out, const TelemetryRecord& record,
                      std::string_view escapedStation, std::int64_t millis,
                      const std::vector<std::string>& derivedKeys = {});

// Appends "kestralix_alarms,channel=<key>,station=<tag> level=<0|1|2>i,value=<v> <millis>\n".
void AppendInfluxAlarmLine(std::string& out, const AlarmEvent& event,
                           std::string_view escapedStation, std::int64_t millis);

}  // namespace kx
