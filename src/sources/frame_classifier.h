#pragma once
// What kind of frame a frame is: telemetry by its length, a relayed text message by its
// marker.

#include <cstddef>
#include <string_view>

#include "decode/received_frame.h"

namespace kx {

// Frame lengths of a telemetry frame; the longer one comes only from files.
inline constexpr std::size_t kTelemetryLength = 101;
inline constexpr std::size_t kLongTelemetryLength = 105;

// Frame bytes 4, 5, 6 of a relayed text message; its text follows them.
inline constexpr std::string_view kDigipeaterMarker{"\x00\x1D\x03", 3};
inline constexpr std::size_t kDigipeaterMarkerStart = 3;
inline constexpr std::size_t kDigipeaterTextStart =
    kDigipeaterMarkerStart + kDigipeaterMarker.size();

bool IsTelemetryLength(std::size_t n, SourceKind kind);
bool HasDigipeaterMarker(std::string_view frame);

}  // namespace kx
