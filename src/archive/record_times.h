#pragma once
// The two times of an archived record as numbers, for databases that index by time (the
// reception time's is ReceptionUnixMillis, beside the other reception-time texts).

#include <cstdint>
#include <optional>
#include <string_view>

#include "decode/clock.h"

namespace kx {

// The on-board time of a telemetry frame (frame bytes 9 to 12, seconds since 1970), or
// nothing when the frame is too short to hold it.
std::optional<std::int64_t> OnBoardUnixSeconds(std::string_view frame);

}  // namespace kx
