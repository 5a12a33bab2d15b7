#include "decode/channel_lookup.h"

namespace kx {

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace

const ChannelDef* ChannelByKey(std::string_view key) {
    for (const ChannelDef& channel : kChannelTable) {
        if (key == channel.key) return &channel;
    }
    return nullptr;
}

const ChannelDef* ChannelByCaption(std::string_view caption) {
    for (const ChannelDef& channel : kChannelTable) {
        if (EqualIgnoringAsciiCase(caption, channel.caption)) return &channel;
    }
    return nullptr;
}

const ChannelDef* ChannelByName(std::string_view name) {
    const ChannelDef* channel = ChannelByKey(name);
    return channel ? channel : ChannelByCaption(name);
}

}  // namespace kx
