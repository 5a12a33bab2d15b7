#include "sources/frame_classifier.h"

#include "decode/telemetry_decoder.h"
#include "sources/digipeater_log.h"

namespace kx {

bool IsTelemetryLength(std::size_t n, SourceKind kind) {
    return n == 101 || (n == 105 && kind == SourceKind::File);
}

bool HasDigipeaterMarker(std::string_view frame) {
    return frame.size() >= 6 && frame.substr(3, 3) == kDigipeaterMarker;
}

bool ClassifyFrame(Session& session, WindowPort& port, std::string_view frame, SourceKind kind) {
    const bool telemetry = IsTelemetryLength(frame.size(), kind);
    if (telemetry) {
        DecodeTelemetryFrame(session, port);
        if (kind == SourceKind::File) return true;
    }
    if (HasDigipeaterMarker(frame)) AddDigipeaterMessage(session, port, frame.substr(6));
    return telemetry;
}

}  // namespace kx
