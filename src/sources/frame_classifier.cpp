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

bool ClassifyFrame(Session& session, WindowPort& port, std::string_view frame) {
    if (IsTelemetryLength(frame.size(), SourceKind::File)) {
        DecodeTelemetryFrame(session, port);
        return true;
    }
    if (HasDigipeaterMarker(frame)) AddDigipeaterMessage(session, port, frame.substr(6));
    return false;
}

}  // namespace kx
