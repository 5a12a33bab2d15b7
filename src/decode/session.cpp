/*
 * Feeds session-log text to the stored SessionLog, which keeps it only when LogUse is Kept, and to
 * the port, which hears every append and every clearing.
 */
#include "decode/session.h"

namespace kx {

void AppendSessionLog(Session& session, DecodeEvents& port, std::string_view text) {
    if (session.LogUse == SessionLogUse::Kept) session.SessionLog.append(text);
    port.OnSessionLogAppended(text);
}

void AppendSessionLog(Session& session, DecodeEvents& port,
                      std::initializer_list<std::string_view> pieces) {
    if (session.LogUse != SessionLogUse::Kept) {
        for (std::string_view piece : pieces) port.OnSessionLogAppended(piece);
        return;
    }
    // When kept, the port gets one call with the log's new tail; otherwise, as above, it gets one
    // call per piece.
    const std::size_t before = session.SessionLog.size();
    for (std::string_view piece : pieces) session.SessionLog.append(piece);
    port.OnSessionLogAppended(std::string_view(session.SessionLog).substr(before));
}

void ClearSessionLog(Session& session, DecodeEvents& port) {
    session.SessionLog.clear();
    port.OnSessionLogCleared();
}

}  // namespace kx
