#pragma once
// The on-board time of an archived record as a number, for databases that index by time (the
// reception time text is read by TimeTextUnixMillis, decode/clock.h).

#include <cstdint>
#include <optional>
#include <string_view>

#include "decode/clock.h"

namespace kx {

// The on-board time of a telemetry frame (frame bytes 9 to 12, seconds since 1970), or
// nothing when the frame is too short to hold it.
std::optional<std::int64_t> OnBoardUnixSeconds(std::string_view frame);

}  // namespace kx
