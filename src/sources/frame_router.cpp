#include "sources/frame_router.h"

#include <algorithm>
#include <cstring>

#include "decode/clock.h"
#include "decode/telemetry_decoder.h"
#include "sources/digipeater_log.h"
#include "sources/frame_classifier.h"

namespace kx {

bool FrameRouter::HeardAgain(const ReceivedFrame& frame, bool telemetry) {
    if (!dedupe_) return false;
    const auto rxMillis = TimeTextUnixMillis(frame.rxTimestamp);
    if (!rxMillis) return false;  // only frames with a reception time can be compared
    const auto first = dedupe_->TakeOrFindFirst(frame.bytes, *rxMillis);
    if (!first) return false;
    events_.OnFrameHeardAgain(frame, {first->rxMillis, first->inDatabase, telemetry});
    return true;
}

bool FrameRouter::Route(const ReceivedFrame& frame) {
    lastRouted_ = {};
    const bool telemetry = IsTelemetryLength(frame.bytes.size(), frame.source);
    if (telemetry) {
        events_.OnFrameReceived(frame);
        lastRouted_ = frame.bytes;
        lastRoutedHeardAgain_ = HeardAgain(frame, true);
        if (!lastRoutedHeardAgain_) Decode(frame);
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
    const bool justRouted = !lastRouted_.empty() && lastRouted_.data() == frame.bytes.data() &&
                            lastRouted_.size() == frame.bytes.size();
    lastRouted_ = {};
    // A message that is no telemetry frame (a file's, or a live one, which is not routed)
    // comes in here.
    if (!justRouted) events_.OnFrameReceived(frame);
    if (justRouted ? lastRoutedHeardAgain_ : HeardAgain(frame, false)) return;
    AddDigipeaterMessage(session_, events_, frame.rxTimestamp,
                         frame.bytes.substr(kDigipeaterTextStart));
}

void FrameRouter::Decode(const ReceivedFrame& frame) {
    current_.CurrentRxTimestamp.assign(frame.rxTimestamp);
    // The hex text is only for the session log.
    if (session_.LogUse == SessionLogUse::Unused) {
        current_.CurrentFrameHex.clear();
    } else if (frame.hexText.empty()) {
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
