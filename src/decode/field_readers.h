#pragma once
// The frame buffer and the readers that take integers and floats out of it.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// Byte k of the frame being handled (counted from 1 after the KISS command byte) sits at
// index k. Never cleared between frames: cells beyond a short frame keep older bytes.
using FrameBufferBytes = std::array<std::uint8_t, 256>;

// Called with the text of the information box that a bad start/end pair asks for.
using MessageNotifier = std::function<void(const std::string&)>;

inline constexpr const char* kStartBehindEndMessage =
    "Start record can not be greater then End record...!";

// Assembles bytes[start..end] (positions count from 1, position start is the least
// significant byte) into a double. end <= 0 means the last position. The sign, when
// isUnsigned is false, comes from the most significant byte only (two's complement).
// A start behind the end, or a negative start, notifies kStartBehindEndMessage and gives -1;
// any other position outside the sequence gives 0.
double AssembleLittleEndian(std::span<const std::uint8_t> bytes, std::int32_t start,
                            std::int32_t end, bool isUnsigned, const MessageNotifier& notify = {});

namespace detail {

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

[[noreturn]] void ThrowReadOutOfRange(std::int16_t i);

inline void CheckReadRange(std::int16_t i, int width) {
    if (i < 0 || i + width - 1 > 255) [[unlikely]]
        ThrowReadOutOfRange(i);
}

// Reads `Width` bytes starting at index i as an integer, as AssembleLittleEndian over the
// bytes in little-endian order gives it: the sign, when signed, from the most significant
// byte (two's complement). Integer arithmetic gives the same, exact, value and is inline, so
// that the decoder's 52 reads per frame compile to a few instructions each.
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
inline double ReadU16LE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<2, false, true>(f, i);
}
inline double ReadS16LE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<2, false, false>(f, i);
}
inline double ReadU16BE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<2, true, true>(f, i);
}
inline double ReadS16BE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<2, true, false>(f, i);
}
inline double ReadU24LE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<3, false, true>(f, i);
}
inline double ReadU32LE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<4, false, true>(f, i);
}
inline double ReadS32LE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<4, false, false>(f, i);
}
inline double ReadU32BE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<4, true, true>(f, i);
}
inline double ReadS32BE(const FrameBufferBytes& f, std::int16_t i) {
    return detail::ReadInteger<4, true, false>(f, i);
}

// Float readers take the bytes as an IEEE-754 bit pattern. A byte outside the buffer reads
// as 0; they never fail.
float ReadF32LE(const FrameBufferBytes& f, std::int16_t i);
float ReadF32BE(const FrameBufferBytes& f, std::int16_t i);
double ReadF64LE(const FrameBufferBytes& f, std::int16_t i);
double ReadF64BE(const FrameBufferBytes& f, std::int16_t i);

// Two upper-case hexadecimal digits: 0 -> "00", 10 -> "0A", 255 -> "FF".
std::string HexByteText(std::uint8_t v);

// HexByteText of every byte, joined without separators.
std::string HexBytesText(std::string_view bytes);

// Reads t as hexadecimal ("0x" and "&H" prefixes accepted), digits taken from the left up to
// the first other character; no digits give 0. "1Z" gives 1, "ZZ" gives 0.
std::int32_t HexTextToNumber(std::string_view t);

}  // namespace kx
