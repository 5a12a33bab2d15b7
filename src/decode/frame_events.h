#pragma once
// What happens while frames are decoded and files are loaded, reported to whoever listens:
// the window, the headless command, the archive run and the tests implement what they need.
// Every event has a no-op default.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decode/received_frame.h"

namespace kx {

// A frame heard again (--dedupe): what its first copy was.
struct FirstCopy {
    std::int64_t rxMillis = 0;  // the first copy's reception time
    bool inDatabase = false;    // archived before this run (else taken in this run)
    bool telemetry = false;     // whether the frame is telemetry (else a relayed message)
};

// What decoding a frame did to the session: the decoder, the router and the session log
// report these, whatever brought the frame (a file, the live client, a test).
class DecodeEvents {
public:
    virtual ~DecodeEvents() = default;

    // The session log gained `text` at its end / was emptied.
    virtual void OnSessionLogAppended(std::string_view /*text*/) {}
    virtual void OnSessionLogCleared() {}

    // A frame that is telemetry or carries a relayed message came in; told before it is
    // decoded, listed or found heard again.
    virtual void OnFrameReceived(const ReceivedFrame& /*frame*/) {}

    // `frame` became record `recordCount` of the store, the newest.
    virtual void OnRecordDecoded(const ReceivedFrame& /*frame*/, int /*recordCount*/) {}
    // A telemetry frame found every slot of the store taken and was not decoded.
    virtual void OnStoreFull() {}
    // A frame was neither telemetry nor a relayed message, and went nowhere.
    virtual void OnFrameDropped(const ReceivedFrame& /*frame*/) {}
    // `frame` repeats a frame taken before (the same transmission heard by another station):
    // it was neither decoded nor listed.
    virtual void OnFrameHeardAgain(const ReceivedFrame& /*frame*/, const FirstCopy& /*first*/) {}
    // A relayed message was listed (the digipeater lists in the session changed).
    virtual void OnMessageListed() {}

    // What the last command or frame did, for the status line.
    virtual void OnStatus(const std::string& /*text*/) {}

    // The live client decoded a frame (added, or refused by a full store).
    virtual void OnLiveFrameDecoded() {}
};

// How the reading of a file goes: the readers report these.
class LoadProgress {
public:
    virtual ~LoadProgress() = default;

    // A file is being read: shown as busy, its steps (a maximum below 1 is never passed), the
    // step reached.
    virtual void OnLoadBusy(bool /*busy*/) {}
    virtual void OnLoadProgressShown() {}
    virtual void OnLoadSteps(int /*steps*/) {}
    virtual void OnLoadStep(int /*step*/) {}

    // Asked between two frames or lines of a file being read: false stops the load there
    // (the frames before it stay), and the files after it are not read.
    virtual bool ContinueLoad() { return true; }

    // A KISS log ended inside a frame: its last `bytes` bytes, after the last FEND, were
    // skipped.
    virtual void OnInputEndsInsideFrame(std::size_t /*bytes*/) {}

    // A file has been read to its end or to its failure.
    virtual void OnLoadFinished() {}
};

// A listener of both, as the router takes it.
class FrameEvents : public DecodeEvents, public LoadProgress {};

}  // namespace kx
