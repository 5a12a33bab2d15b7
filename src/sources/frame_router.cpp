#include "sources/frame_router.h"

#include <algorithm>
#include <cstring>

#include "decode/telemetry_decoder.h"
#include "sources/digipeater_log.h"
#include "sources/frame_classifier.h"

namespace kx {

bool FrameRouter::Route(const ReceivedFrame& frame) {
    if (IsTelemetryLength(frame.bytes.size(), frame.source)) {
        Decode(frame);
        return true;
    }
    if (frame.source == SourceKind::File && HasDigipeaterMarker(frame.bytes)) {
        ListRelayedMessage(frame);
    } else {
        events_.OnFrameDropped(frame);
    }
    return false;
}

void FrameRouter::ListRelayedMessage(const ReceivedFrame& frame) {
    AddDigipeaterMessage(session_, events_, frame.rxTimestamp,
                         frame.bytes.substr(kDigipeaterTextStart));
}

void FrameRouter::Decode(const ReceivedFrame& frame) {
    current_.CurrentRxTimestamp.assign(frame.rxTimestamp);
    if (frame.hexText.empty()) {
        AssignHexBytesText(frame.bytes, current_.CurrentFrameHex);
    } else {
        current_.CurrentFrameHex.assign(frame.hexText);
    }
    const std::size_t stored = std::min(frame.bytes.size(), current_.FrameBuffer.size() - 1);
    // char and std::uint8_t share their representation: the bytes are copied as they are.
    std::memcpy(current_.FrameBuffer.data() + 1, frame.bytes.data(), stored);
    if (DecodeTelemetryFrame(session_, events_, current_)) {
        events_.OnRecordDecoded(frame, session_.Store.RecordCount());
    } else {
        events_.OnStoreFull();
    }
}

}  // namespace kx
