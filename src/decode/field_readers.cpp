#include "decode/field_readers.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace kx {

double AssembleLittleEndian(std::span<const std::uint8_t> bytes, std::int32_t start,
                            std::int32_t end, bool isUnsigned, const MessageNotifier& notify) {
    const auto last = static_cast<std::int32_t>(bytes.size());
    if (end <= 0) end = last;
    if (start > end || start < 0) {
        if (notify) notify(kStartBehindEndMessage);
        return -1;
    }
    // Positions are 1-based; the loop counter of the assembler is 16-bit, so positions above
    // 32767 cannot be assembled either.
    if (start < 1 || end > last || end > 32767) return 0;

    double value = bytes[static_cast<std::size_t>(start - 1)];
    double weight = 1;
    for (std::int32_t p = start + 1; p <= end; ++p) {
        const int b = bytes[static_cast<std::size_t>(p - 1)];
        weight *= 256;
        if (p == end && b > 127 && !isUnsigned) {
            value += (b - 256) * weight;
        } else {
            value += b * weight;
        }
    }
    return value;
}

namespace {

void CheckRange(std::int16_t i, int width) {
    if (i < 0 || i + width - 1 > 255) {
        throw std::out_of_range("frame buffer index " + std::to_string(i) + " out of range");
    }
}

// Copies `width` bytes starting at index i into a little-endian scratch sequence.
template <int Width>
double ReadInteger(const FrameBufferBytes& f, std::int16_t i, bool bigEndian, bool isUnsigned) {
    CheckRange(i, Width);
    std::array<std::uint8_t, Width> scratch{};
    for (int k = 0; k < Width; ++k) {
        const std::uint8_t b = f[static_cast<std::size_t>(i + k)];
        scratch[static_cast<std::size_t>(bigEndian ? Width - 1 - k : k)] = b;
    }
    return AssembleLittleEndian(scratch, 1, Width, isUnsigned);
}

template <typename T>
T ReadFloat(const FrameBufferBytes& f, std::int16_t i, bool bigEndian) {
    constexpr int width = sizeof(T);
    std::array<std::uint8_t, width> scratch{};
    for (int k = 0; k < width; ++k) {
        const int index = i + k;
        if (index < 0 || index > 255) continue;
        scratch[static_cast<std::size_t>(bigEndian ? width - 1 - k : k)] =
            f[static_cast<std::size_t>(index)];
    }
    using Bits = std::conditional_t<width == 4, std::uint32_t, std::uint64_t>;
    Bits bits = 0;
    for (int k = width - 1; k >= 0; --k) bits = (bits << 8) | scratch[static_cast<std::size_t>(k)];
    return std::bit_cast<T>(bits);
}

}  // namespace

std::uint8_t ReadU8(const FrameBufferBytes& f, std::int16_t i) {
    CheckRange(i, 1);
    return f[static_cast<std::size_t>(i)];
}

std::int16_t ReadS8(const FrameBufferBytes& f, std::int16_t i) {
    const int b = ReadU8(f, i);
    return static_cast<std::int16_t>(b > 127 ? b - 256 : b);
}

double ReadU16LE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<2>(f, i, false, true); }
double ReadS16LE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<2>(f, i, false, false); }
double ReadU16BE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<2>(f, i, true, true); }
double ReadS16BE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<2>(f, i, true, false); }
double ReadU24LE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<3>(f, i, false, true); }
double ReadU32LE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<4>(f, i, false, true); }
double ReadS32LE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<4>(f, i, false, false); }
double ReadU32BE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<4>(f, i, true, true); }
double ReadS32BE(const FrameBufferBytes& f, std::int16_t i) { return ReadInteger<4>(f, i, true, false); }

float ReadF32LE(const FrameBufferBytes& f, std::int16_t i) { return ReadFloat<float>(f, i, false); }
float ReadF32BE(const FrameBufferBytes& f, std::int16_t i) { return ReadFloat<float>(f, i, true); }
double ReadF64LE(const FrameBufferBytes& f, std::int16_t i) { return ReadFloat<double>(f, i, false); }
double ReadF64BE(const FrameBufferBytes& f, std::int16_t i) { return ReadFloat<double>(f, i, true); }

std::string HexByteText(std::uint8_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[v >> 4], kDigits[v & 0x0F]};
}

std::string HexBytesText(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char b : bytes) hex += HexByteText(static_cast<std::uint8_t>(b));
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
