#pragma once
// The frame buffer and the readers that take integers and floats out of it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

// Byte k of the frame being handled (counted from 1 after the KISS command byte) sits at
// index k. Never cleared between frames: cells beyond a short frame keep older bytes.
using FrameBufferBytes = std::array<std::uint8_t, 256>;

namespace detail {

[[noreturn]] void ThrowReadOutOfRange(std::int16_t i);

inline void CheckReadRange(std::int16_t i, int width) {
    if (i < 0 || i + width - 1 > 255) [[unlikely]]
        ThrowReadOutOfRange(i);
}

// Reads `Width` bytes starting at index i as an integer: the sign, when signed, from the most
// significant byte (two's complement). Inline, so that the decoder's 52 reads per frame
// compile to a few instructions each.
template <int Width, bool BigEndian, bool IsUnsigned>
double ReadInteger(const FrameBufferBytes& f, std::int16_t i) {
    static_assert(Width >= 1 && Width <= 4);
    CheckReadRange(i, Width);
    std::uint32_t bits = 0;
    for (int k = 0; k < Width; ++k) {
        bits = (bits << 8) | f[static_cast<std::size_t>(i + (BigEndian ? k : Width - 1 - k))];
    }
    if constexpr (IsUnsigned) {
        return bits;
    } else {
        const std::int64_t sign = std::int64_t{1} << (8 * Width - 1);
        return static_cast<double>((static_cast<std::int64_t>(bits) ^ sign) - sign);
    }
}

}  // namespace detail

// Integer readers. Each throws std::out_of_range when a byte of its field lies outside the
// buffer; they never clamp or wrap the index.
inline std::uint8_t ReadU8(const FrameBufferBytes& f, std::int16_t i) {
    detail::CheckReadRange(i, 1);
    return f[static_cast<std::size_t>(i)];
}
inline std::int16_t ReadS8(const FrameBufferBytes& f, std::int16_t i) {
    const int b = ReadU8(f, i);
    return static_cast<std::int16_t>(b > 127 ? b - 256 : b);
}
inline double ReadU16BE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<2, true, true>(f, i);
}
inline double ReadS16BE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<2, true, false>(f, i);
}
inline double ReadU32BE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<4, true, true>(f, i);
}
inline double ReadS32BE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<4, true, false>(f, i);
}

// Two upper-case hexadecimal digits per byte, joined without separators: "\x00\x0A\xFF" ->
// "000AFF".
std::string HexBytesText(std::string_view bytes);
// The same into `hex`, reusing its room.
void AssignHexBytesText(std::string_view bytes, std::string& hex);

// Reads t as hexadecimal ("0x" and "&H" prefixes accepted), digits taken from the left up to
// the first other character; no digits give 0. "1Z" gives 1, "ZZ" gives 0.
std::int32_t HexTextToNumber(std::string_view t);

}  // namespace kx
