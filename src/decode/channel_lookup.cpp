/*
 * Finds channels in kChannelTable by linear scans: keys exactly, captions ignoring ASCII case. It
 * also derives a key from a caption by the rule the table's keys follow.
 */
#include "decode/channel_lookup.h"

#include "util/ascii_text.h"

namespace kx {

namespace {

bool IsAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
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
    // The key is tried first, so a name that is some channel's key never finds a channel by its
    // caption.
    return channel ? channel : ChannelByCaption(name);
}

std::string KeyFromName(std::string_view name) {
    std::string key;
    bool separator = false;  // a run of other characters since the last letter or digit
    bool wordStart = true;   // at the name's start or after a space
    for (char c : name) {
        // "+" or "-" counts as a sign only at a word's start; in "S-Band" it is a plain separator.
        // It sets separator too, so "Solar -X" yields "solar", then "_minus", then "_x".
        if ((c == '+' || c == '-') && wordStart) {
            separator = true;
            if (!key.empty()) key += '_';
            key += c == '+' ? "plus" : "minus";
            wordStart = false;
            continue;
        }
        wordStart = c == ' ' || c == '\t';
        if (!IsAsciiAlphanumeric(c)) {
            separator = true;
            continue;
        }
        // No "_" goes before the first letter or after the last, so " Temp!" gives "temp".
        if (separator && !key.empty()) key += '_';
        separator = false;
        key += AsciiLower(c);
    }
    return key;
}

}  // namespace kx
