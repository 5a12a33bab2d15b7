/*
 * Turns a channel caption into a lower-case database name in two passes: sign characters are first
 * spelled out as words, then every run of other characters collapses into one underscore.
 * ChannelColumnNames builds every channel's name once, on its first call, and returns the same
 * array after that.
 */
#include "archive/column_names.h"

namespace kx {

namespace {

bool IsAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string ColumnName(std::string_view caption) {
    // The sign words end in "_" themselves, so they join the run of separators after them.
    std::string spelled;
    for (char c : caption) {
        if (c == '+') {
            spelled += "plus_";
        } else if (c == '-') {
            spelled += "minus_";
        } else {
            spelled += c;
        }
    }
    std::string name;
    bool separatorPending = false;
    // Trace "Solar +X Temp": the first pass gives "Solar plus_X Temp", whose " " and "_" runs each
    // become one "_". Leading separators are dropped because the name is still empty, and trailing
    // ones are never written, since a "_" is only added before the next letter or digit.
    for (char c : spelled) {
        if (!IsAsciiAlphanumeric(c)) {
            separatorPending = true;
            continue;
        }
        if (separatorPending && !name.empty()) name += '_';
        separatorPending = false;
        name += AsciiLower(c);
    }
    return name;
}

const std::array<std::string, kChannelCount>& ChannelColumnNames() {
    static const std::array<std::string, kChannelCount> names = [] {
        std::array<std::string, kChannelCount> made;
        for (const ChannelDef& channel : kChannelTable) {
            // Placed by channel.index rather than table order; an index the table does not name
            // keeps an empty name.
            made[static_cast<std::size_t>(channel.index)] = ColumnName(channel.caption);
        }
        return made;
    }();
    return names;
}

}  // namespace kx
