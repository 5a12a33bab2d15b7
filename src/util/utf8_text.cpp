/*
 * Checks and builds UTF-8 byte by byte. IsValidUtf8 walks the text one sequence at a time. The
 * lead byte fixes the sequence length and the top bits of the code point, and each continuation
 * byte must match 10xxxxxx and adds six bits. The decoded point must then need exactly that
 * length. AppendLatin1AsUtf8 maps each byte to the code point of the same number.
 */
#include "util/utf8_text.h"

namespace kx {

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        unsigned long point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above
        // only points past U+10FFFF, so both fall to the refusal below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused, and this check also keeps byte()
        // within the text.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            point = (point << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and points beyond U+10FFFF are not UTF-8.
        const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

void AppendLatin1AsUtf8(std::string& text, unsigned char byte) {
    if (byte < 0x80) {
        text += static_cast<char>(byte);
        return;
    }
    // Bytes from 0x80 up take two UTF-8 bytes. For example, 0xE9 gives 0xC3 0xA9.
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
}

}  // namespace kx
