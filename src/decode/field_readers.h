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
                            std::int32_t end, bool isUnsigned,
                            const MessageNotifier& notify = {});

// Integer readers. Each throws std::out_of_range when a byte of its field lies outside the
// buffer; they never clamp or wrap the index.
std::uint8_t ReadU8(const FrameBufferBytes& f, std::int16_t i);
std::int16_t ReadS8(const FrameBufferBytes& f, std::int16_t i);
double ReadU16LE(const FrameBufferBytes& f, std::int16_t i);
double ReadS16LE(const FrameBufferBytes& f, std::int16_t i);
double ReadU16BE(const FrameBufferBytes& f, std::int16_t i);
double ReadS16BE(const FrameBufferBytes& f, std::int16_t i);
double ReadU24LE(const FrameBufferBytes& f, std::int16_t i);
double ReadU32LE(const FrameBufferBytes& f, std::int16_t i);
double ReadS32LE(const FrameBufferBytes& f, std::int16_t i);
double ReadU32BE(const FrameBufferBytes& f, std::int16_t i);
double ReadS32BE(const FrameBufferBytes& f, std::int16_t i);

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
