#include "decode/session.h"

namespace kx {

void AppendSessionLog(Session& session, WindowPort& port, std::string_view text) {
    session.SessionLog.append(text);
    port.OnSessionLogAppended(text);
}

void ClearSessionLog(Session& session, WindowPort& port) {
    session.SessionLog.clear();
    port.OnSessionLogCleared();
}

}  // namespace kx
