/*
 * Escapes the control bytes of a path for messages. Each byte below 0x20, and 0x7F, becomes \x
 * followed by two uppercase hex digits (a newline, 0x0A, becomes \x0A). Every other byte is copied
 * unchanged.
 */
#include "util/shown_path.h"

namespace kx {

std::string ShownPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0x0F];
    }
    return shown;
}

}  // namespace kx
