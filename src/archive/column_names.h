#pragma once
// Database column and field names of the channels, made from their captions.

#include <array>
#include <string>
#include <string_view>

#include "decode/channel_table.h"

namespace kx {

// Lower case; "+" becomes "plus_", "-" becomes "minus_"; every other run of characters that
// are not ASCII letters or digits becomes one "_"; no "_" at either end.
// "Solar +X Temp" -> "solar_plus_x_temp", "OBC Boot Cout" -> "obc_boot_cout".
std::string ColumnName(std::string_view caption);

// The column names of the 52 channels, in channel order.
const std::array<std::string, kChannelCount>& ChannelColumnNames();

}  // namespace kx
