#pragma once
// The one place every received frame goes through: the router keeps the frame buffer,
// classifies the frame, decodes telemetry into the store and lists relayed messages, and
// reports what happened to the events it was given.

#include "decode/received_frame.h"
#include "decode/session.h"
#include "sources/frame_dedupe.h"

namespace kx {

class FrameRouter {
public:
    FrameRouter(Session& session, FrameEvents& events) : session_(session), events_(events) {}

    Session& session() { return session_; }
    FrameEvents& events() { return events_; }

    // A file's frame: a telemetry length (101 or 105 bytes) is decoded, any other frame that
    // carries the digipeater marker is listed, anything else is dropped. A live frame: only
    // 101 bytes are decoded; its message, if any, is listed by ListRelayedMessage, after the
    // frame is logged. Returns whether the frame was telemetry.
    bool Route(const ReceivedFrame& frame);

    // Lists the frame's text after the digipeater marker.
    void ListRelayedMessage(const ReceivedFrame& frame);

    // From now on a frame that `dedupe` finds heard again goes no further than
    // OnFrameHeardAgain (null: every frame goes on). The router does not own it.
    void UseDedupe(FrameDedupe* dedupe) { dedupe_ = dedupe; }

private:
    void Decode(const ReceivedFrame& frame);
    // Whether the frame repeats one taken before; reported when it does.
    bool HeardAgain(const ReceivedFrame& frame, bool telemetry);

    Session& session_;
    FrameEvents& events_;
    // Frame byte k at index k. A frame overwrites only its own bytes: whatever a longer frame
    // before it left behind stays, as the decoder has always seen it.
    CurrentFrame current_;
    FrameDedupe* dedupe_ = nullptr;
    // A live telemetry frame that carries a message is routed, then listed: the listing
    // follows the routing's decision rather than find the frame a copy of itself.
    std::string_view lastRouted_;
    bool lastRoutedHeardAgain_ = false;
};

}  // namespace kx
