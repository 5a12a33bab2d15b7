#include "decode/field_readers.h"

#include <cstring>
#include <stdexcept>

namespace kx {

namespace detail {

void ThrowReadOutOfRange(std::int16_t i) {
    throw std::out_of_range("frame buffer index " + std::to_string(i) + " out of range");
}

}  // namespace detail

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

void AssignHexBytesText(std::string_view bytes, std::string& hex) {
    // The two digits of every byte value, side by side: one copy of two bytes per frame byte.
    static constexpr auto kPairs = [] {
        std::array<char, 512> pairs{};
        for (int v = 0; v < 256; ++v) {
            pairs[static_cast<std::size_t>(2 * v)] = kHexDigits[v >> 4];
            pairs[static_cast<std::size_t>(2 * v + 1)] = kHexDigits[v & 0x0F];
        }
        return pairs;
    }();
    hex.resize(bytes.size() * 2);
    char* out = hex.data();
    const auto pair = [](char b) {
        std::uint16_t digits;
        std::memcpy(&digits, &kPairs[2 * static_cast<std::size_t>(static_cast<std::uint8_t>(b))],
                    2);
        return digits;
    };
    // Eight bytes at a time: their digit pairs leave in one store of sixteen bytes.
    constexpr std::size_t kBlock = 8;
    std::size_t i = 0;
    for (; i + kBlock <= bytes.size(); i += kBlock) {
        const std::array<std::uint16_t, kBlock> block{
            pair(bytes[i]),     pair(bytes[i + 1]), pair(bytes[i + 2]), pair(bytes[i + 3]),
            pair(bytes[i + 4]), pair(bytes[i + 5]), pair(bytes[i + 6]), pair(bytes[i + 7])};
        std::memcpy(out, block.data(), sizeof block);
        out += sizeof block;
    }
    for (; i < bytes.size(); ++i) {
        const std::uint16_t digits = pair(bytes[i]);
        std::memcpy(out, &digits, 2);
        out += 2;
    }
}

std::string HexBytesText(std::string_view bytes) {
    std::string hex;
    AssignHexBytesText(bytes, hex);
    return hex;
}

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Leading hexadecimal digits of t; the value wraps to 32 bits like the platform's own
// conversion of long hexadecimal literals.
std::int32_t LeadingHexValue(std::string_view t) {
    std::uint32_t value = 0;
    for (char c : t) {
        const int d = HexDigitValue(c);
        if (d < 0) break;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t HexTextToNumber(std::string_view t) {
    if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        return LeadingHexValue(t.substr(2));
    }
    if (t.size() >= 2 && t[0] == '&' && (t[1] == 'h' || t[1] == 'H')) {
        return LeadingHexValue(t.substr(2));
    }
    return LeadingHexValue(t);
}

}  // namespace kx
