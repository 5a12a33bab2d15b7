#include "decode/field_readers.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace kx {

namespace {

// The assembler's arithmetic over positions start..end of bytes (1-based), already checked.
inline double AssembleCheckedRange(const std::uint8_t* bytes, std::int32_t start, std::int32_t end,
                                   bool isUnsigned) {
    double value = bytes[start - 1];
    double weight = 1;
    for (std::int32_t p = start + 1; p <= end; ++p) {
        const int b = bytes[p - 1];
        weight *= 256;
        if (p == end && b > 127 && !isUnsigned) {
            value += (b - 256) * weight;
        } else {
            value += b * weight;
        }
    }
    return value;
}

}  // namespace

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
    return AssembleCheckedRange(bytes.data(), start, end, isUnsigned);
}

namespace {

[[noreturn]] void ThrowOutOfRange(std::int16_t i) {
    throw std::out_of_range("frame buffer index " + std::to_string(i) + " out of range");
}

inline void CheckRange(std::int16_t i, int width) {
    if (i < 0 || i + width - 1 > 255) [[unlikely]]
        ThrowOutOfRange(i);
}

// Copies `Width` bytes starting at index i into a little-endian scratch sequence and
// assembles it, as AssembleLittleEndian(scratch, 1, Width, IsUnsigned) does.
template <int Width, bool BigEndian, bool IsUnsigned>
double ReadInteger(const FrameBufferBytes& f, std::int16_t i) {
    CheckRange(i, Width);
    std::array<std::uint8_t, Width> scratch{};
    for (int k = 0; k < Width; ++k) {
        const std::uint8_t b = f[static_cast<std::size_t>(i + k)];
        scratch[static_cast<std::size_t>(BigEndian ? Width - 1 - k : k)] = b;
    }
    return AssembleCheckedRange(scratch.data(), 1, Width, IsUnsigned);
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

double ReadU16LE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<2, false, true>(f, i);
}
double ReadS16LE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<2, false, false>(f, i);
}
double ReadU16BE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<2, true, true>(f, i);
}
double ReadS16BE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<2, true, false>(f, i);
}
double ReadU24LE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<3, false, true>(f, i);
}
double ReadU32LE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<4, false, true>(f, i);
}
double ReadS32LE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<4, false, false>(f, i);
}
double ReadU32BE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<4, true, true>(f, i);
}
double ReadS32BE(const FrameBufferBytes& f, std::int16_t i) {
    return ReadInteger<4, true, false>(f, i);
}

float ReadF32LE(const FrameBufferBytes& f, std::int16_t i) { return ReadFloat<float>(f, i, false); }
float ReadF32BE(const FrameBufferBytes& f, std::int16_t i) { return ReadFloat<float>(f, i, true); }
double ReadF64LE(const FrameBufferBytes& f, std::int16_t i) { return ReadFloat<double>(f, i, false); }
double ReadF64BE(const FrameBufferBytes& f, std::int16_t i) { return ReadFloat<double>(f, i, true); }

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

std::string HexByteText(std::uint8_t v) {
    return {kHexDigits[v >> 4], kHexDigits[v & 0x0F]};
}

std::string HexBytesText(std::string_view bytes) {
    std::string hex(bytes.size() * 2, '\0');
    char* out = hex.data();
    for (char b : bytes) {
        const auto v = static_cast<std::uint8_t>(b);
        *out++ = kHexDigits[v >> 4];
        *out++ = kHexDigits[v & 0x0F];
    }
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
