#pragma once
// Finding a channel by the name a user writes: its key ("obc_boot_count") or its caption
// ("OBC Boot Cout", in any letter case).

#include <string_view>

#include "decode/channel_table.h"

namespace kx {

// The channel with this key, or nullptr. Keys are compared exactly (they are lower case).
const ChannelDef* ChannelByKey(std::string_view key);

// The channel with this caption, ignoring the case of ASCII letters, or nullptr.
const ChannelDef* ChannelByCaption(std::string_view caption);

// The channel named by its key or else by its caption, or nullptr.
const ChannelDef* ChannelByName(std::string_view name);

}  // namespace kx
