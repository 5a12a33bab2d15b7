#pragma once
// The program-wide state: the records, the session log and the
// lists the frame sources fill. The application owns one Session and passes it by reference.

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "decode/field_readers.h"
#include "decode/frame_events.h"
#include "decode/record_store.h"

namespace kx {

// The frame being decoded: frame byte k at index k, its hex text and its reception time.
struct CurrentFrame {
    FrameBufferBytes FrameBuffer{};
    std::string CurrentFrameHex;
    std::string CurrentRxTimestamp;
};

// Relayed text messages and their distinct senders; kept for the whole run.
struct DigipeaterLists {
    std::vector<std::string> Messages;       // "time  text", in arrival order
    std::vector<std::string> UniqueCalls;    // sorted ascending, case ignored
    std::unordered_set<std::string> Listed;  // the lines of Messages, so each is listed once
};

// What becomes of the session log's lines; the session's owner chooses before loading.
enum class SessionLogUse {
    Kept,      // kept in SessionLog and passed on through the events (the window)
    PassedOn,  // only passed on through the events: a run that writes them out as they come
    Unused,    // nothing reads them: a decoded frame's line (and its hex text) is not even made
};

// Which open command chose the paths of the selection list.
enum class ReaderKind { KissLog, SatnogsCsv };

class DerivedChannels;

struct Session {
    RecordStore Store;
    // The derived channels each decoded record is evaluated with, or null; owned by the
    // session's owner.
    DerivedChannels* Derived = nullptr;
    std::string SessionLog;  // lines end with CR LF; empty unless LogUse is Kept
    SessionLogUse LogUse = SessionLogUse::Kept;
    DigipeaterLists Digipeater;

    std::vector<std::string> SelectionList;  // sorted ascending, case ignored
    ReaderKind SelectionKind = ReaderKind::KissLog;
    std::string CurrentInputPath;
};

void AppendSessionLog(Session& session, DecodeEvents& port, std::string_view text);
// Appends the pieces one after the other as one text, without building it first.
void AppendSessionLog(Session& session, DecodeEvents& port,
                      std::initializer_list<std::string_view> pieces);
void ClearSessionLog(Session& session, DecodeEvents& port);

}  // namespace kx
