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

}  // namespace kx
