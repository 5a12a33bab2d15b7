#pragma once
// What the live client does with each KISS frame it receives: a telemetry frame is decoded,
// shown and appended to the day's log; a relayed text message goes to the digipeater list.

#include <functional>
#include <string>
#include <string_view>

#include "decode/clock.h"
#include "sources/frame_router.h"
#include "util/failure.h"

namespace kx {

// Where live frames are logged, and the clock their reception times come from (tests fix it).
struct LiveLogSettings {
    std::string folder;
    std::function<UtcMillis()> clock = [] { return UtcNow(); };
};

// "<folder>/<YYYY-MM-DD>_.kss", the date being the first 10 characters of the timestamp.
std::string DailyLogPath(const std::string& folder, std::string_view receptionTimestamp);

struct LiveFrameOutcome {
    bool telemetry = false;    // 101 frame bytes: logged, decoded and shown
    bool recordAdded = false;  // false when the store was full or the frame was not decoded
    std::string logPath;       // the day's file a telemetry frame went to
    Failure logError;          // why the append failed, or empty
    bool relayed = false;      // a digipeater message was listed
};

// What becomes of a telemetry frame that could not be appended to the day's log: the window
// still decodes and shows it; kestralix-decode --live, whose every record is in the log, does
// not decode it (and ends).
enum class UnloggedFrames { Decoded, NotDecoded };

// `received` is one frame as it came between two FENDs: still escaped, command byte first.
//
// Only a data frame (command byte 0x00, or 0x10 ... 0xF0 from another port of the TNC) is
// handled, as the log reader reads back every logged frame as one; any other command is
// dropped without a trace. A data frame of 101 frame bytes takes one reception time, is
// appended to the day's log as a timestamp frame followed by FEND, `received`, FEND, in one
// write, and is decoded with the reception time text of that timestamp frame (so the record is
// the one the log reads back) and shown (OnLiveFrameDecoded); the status line then reports the
// frame's bytes written, or why they were not. Any data frame carrying the digipeater marker,
// telemetry or not, is then listed with a fresh reception time. Anything else is dropped
// without a trace.
LiveFrameOutcome HandleLiveFrame(FrameRouter& router, const LiveLogSettings& log,
                                 std::string_view received,
                                 UnloggedFrames unlogged = UnloggedFrames::Decoded);

// A frame received while the store is being loaded from files, held until the load is over:
// its reception times are read when it arrives, and a telemetry frame is appended to the day's
// log then, as HandleLiveFrame would.
struct HeldLiveFrame {
    std::string received;
    std::string telemetryTime;  // empty unless the frame is telemetry
    std::string messageTime;    // empty unless it carries the digipeater marker
    LiveFrameOutcome logged;    // what the append to the day's log did
};
HeldLiveFrame HoldLiveFrame(FrameEvents& port, const LiveLogSettings& log,
                            std::string_view received);

// Decodes and lists a held frame, with the times it arrived at, as HandleLiveFrame does.
LiveFrameOutcome ApplyHeldLiveFrame(FrameRouter& router, const HeldLiveFrame& held);

}  // namespace kx
