#pragma once
// The two times of an archived record as numbers, for databases that index by time.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx {

// Milliseconds since 1970-01-01 00:00:00 UTC of a reception time text in one of the forms the
// sources give: "YYYY-MM-DD hh:mm:ss" (a SatNOGS line, a binary timestamp frame),
// "YYYY-MM-DD hh:mm:ss.mmm" (live) or that followed by " UTC" (a KISS log). A "T" may stand
// for the blank. Nothing for any other text, such as the empty text of a file without
// timestamp frames.
std::optional<std::int64_t> ReceptionUnixMillis(std::string_view rxTimestamp);

// The on-board time of a telemetry frame (frame bytes 9 to 12, seconds since 1970), or
// nothing when the frame is too short to hold it.
std::optional<std::int64_t> OnBoardUnixSeconds(std::string_view frame);

}  // namespace kx
