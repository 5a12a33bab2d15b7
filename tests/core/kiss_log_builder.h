#pragma once
// Builds KISS log content in memory: escaped data frames and timestamp frames, as a ground
// station's log holds them. Shared by the tests and the benchmarks.

#include <cstdint>
#include <string>
#include <string_view>

#include "sources/kiss.h"

namespace kx::test {

// KISS escaping: FEND becomes FESC TFEND, FESC becomes FESC TFESC.
inline std::string EscapeKiss(std::string_view raw) {
    std::string escaped;
    escaped.reserve(raw.size() + 8);
    for (char c : raw) {
        if (c == kFend) {
            escaped += kFesc;
            escaped += kTfend;
        } else if (c == kFesc) {
            escaped += kFesc;
            escaped += kTfesc;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// FEND, the command byte, the escaped frame bytes, FEND.
inline std::string KissDataFrame(std::string_view frameBytes, char command = '\0') {
    std::string frame(1, kFend);
    frame += EscapeKiss(std::string(1, command) + std::string(frameBytes));
    frame += kFend;
    return frame;
}

// A timestamp frame in the binary form: 0x09 and milliseconds since 1970, big-endian.
inline std::string BinaryTimestampFrame(std::uint64_t millis) {
    std::string payload(1, '\x09');
    for (int shift = 56; shift >= 0; shift -= 8) {
        payload += static_cast<char>((millis >> shift) & 0xFF);
    }
    return std::string(1, kFend) + EscapeKiss(payload) + kFend;
}

}  // namespace kx::test
