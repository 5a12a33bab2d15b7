/*
 * Classifies frames: telemetry by length, where the longer length counts only from files, and
 * relayed messages by three marker bytes at offset 3.
 */
#include "sources/frame_classifier.h"

namespace kx {

bool IsTelemetryLength(std::size_t n, SourceKind kind) {
    return n == kTelemetryLength || (n == kLongTelemetryLength && kind == SourceKind::File);
}

bool HasDigipeaterMarker(std::string_view frame) {
    return frame.size() >= kDigipeaterTextStart &&
           frame.substr(kDigipeaterMarkerStart, kDigipeaterMarker.size()) == kDigipeaterMarker;
}

}  // namespace kx
