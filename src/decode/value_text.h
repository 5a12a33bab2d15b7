#pragma once
// How the record view writes one channel value.

#include <optional>
#include <string>

namespace kx {

// The transponder's states 0 to 2 as the record view, the chart axis and its hover show them.
inline constexpr const char* kStateWordTexts[] = {"OFF", "ON", "UNDEF"};

// The text of channel `channel` holding `value`: a date for the GPS fix time, "OFF"/"ON"/
// "UNDEF" for the transponder state (nothing for any other value: the box keeps its text),
// the default number text otherwise.
std::optional<std::string> ChannelValueText(int channel, double value);

// The same text as the window shows it: numbers rounded to the decimal places the channel's
// scaling can carry, so that 689.999999999998 shows as 690. The files keep the exact text.
std::optional<std::string> ShownValueText(int channel, double value);

// The number the exports' text of `value` reads back as (15 significant digits): what the CSV
// shows, -12040 for -12039.999999999998. The databases store it, so that a query for the
// shown value finds it.
double ExportedValue(double value);

// The decimal places a value of channel `channel` can carry: 2 for hundredths, 6 for
// millionths, 0 for whole numbers (the magnetometer's scaling gives multiples of 10).
int ChannelDecimalPlaces(int channel);

}  // namespace kx
