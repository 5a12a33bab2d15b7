#pragma once
// Routes a frame to the telemetry decoder, to the digipeater list, or nowhere.

#include <string_view>

#include "decode/session.h"

namespace kx {

enum class SourceKind { File, Live };

// Frame bytes 4, 5, 6 of a relayed text message.
inline constexpr std::string_view kDigipeaterMarker{"\x00\x1D\x03", 3};

bool IsTelemetryLength(std::size_t n, SourceKind kind);
bool HasDigipeaterMarker(std::string_view frame);

// The rule of the file sources. `frame` holds frame bytes 1 to n (no KISS command byte); the
// source has filled the current frame state before the call. A telemetry length (101 or 105)
// decodes, anything else is tested for the marker. Returns whether the frame was decoded as
// telemetry. The live source applies its own order (live_frame_handler.h).
bool ClassifyFrame(Session& session, WindowPort& port, std::string_view frame);

}  // namespace kx
