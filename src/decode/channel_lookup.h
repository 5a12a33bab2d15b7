#pragma once
// Finding a channel by the name a user writes: its key ("obc_boot_count") or its caption
// ("OBC Boot Cout", in any letter case).

#include <string>
#include <string_view>

#include "decode/channel_table.h"

namespace kx {

// The channel with this key, or nullptr. Keys are compared exactly (they are lower case).
const ChannelDef* ChannelByKey(std::string_view key);

// The channel with this caption, ignoring the case of ASCII letters, or nullptr.
const ChannelDef* ChannelByCaption(std::string_view caption);

// The channel named by its key or else by its caption, or nullptr.
const ChannelDef* ChannelByName(std::string_view name);

// The key a name gives, by the rule the channel table's keys follow: ASCII letters in lower
// case and digits, one "_" for each run of anything else, a "+" or "-" that starts a word
// written "plus_" or "minus_" ("Solar -X Temp" -> "solar_minus_x_temp", "S-Band TX Count" ->
// "s_band_tx_count"). Only "OBC Boot Cout", a caption slip, has a key of its own.
std::string KeyFromName(std::string_view name);

// The number of the channel with this key, found while compiling: a key that is not in the
// table does not compile. For code that names channels in its source.
consteval int ChannelIndexOf(std::string_view key) {
    for (const ChannelDef& channel : kChannelTable) {
        if (key == channel.key) return channel.index;
    }
    throw "no channel has this key";
}

}  // namespace kx
