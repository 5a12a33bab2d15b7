#pragma once
// Writing a channel's raw value into frame bytes, the reverse of the field readers: the
// sample generator and the tests build their frames from the channel table this way.

#include <cstdint>
#include <span>

namespace kx {

// Writes `raw` into the field of channel `channel` (0 to 51) in `frame`, big-endian; frame
// byte k, as the channel table counts, is frame[k - 1]. A signed field saturates at the ends
// of its range; an unsigned one keeps the low bits, as a counter wraps. Throws
// std::out_of_range when the field lies outside the frame, and std::invalid_argument for the
// transponder channel, which has no field of its own.
void WriteChannelRaw(std::span<std::uint8_t> frame, int channel, std::int64_t raw);

}  // namespace kx
