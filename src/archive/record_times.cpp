/*
 * Reads frame bytes 9 to 12 as one big-endian unsigned count: bytes 00 00 01 00 give 256, and a
 * frame of 11 bytes or fewer gives nothing.
 */
#include "archive/record_times.h"

namespace kx {

std::optional<std::int64_t> OnBoardUnixSeconds(std::string_view frame) {
    constexpr std::size_t kOnBoardTimeIndex = 8;  // frame byte 9
    if (frame.size() < kOnBoardTimeIndex + 4) return std::nullopt;
    std::int64_t seconds = 0;
    for (std::size_t k = kOnBoardTimeIndex; k < kOnBoardTimeIndex + 4; ++k) {
        seconds = (seconds << 8) | static_cast<unsigned char>(frame[k]);
    }
    return seconds;
}

}  // namespace kx
