/*
 * Puts the end of an attempt or connection into words and, with reconnecting on, adds the wait
 * before the next attempt.
 */
#include "sources/kiss_connection.h"

namespace kx {

KissConnection::Ending KissConnection::Ended(End how, const std::string& reason) {
    Ending ending;
    switch (how) {
        case End::CannotConnect:
            ending.text = "cannot connect to " + server_ + ": " + reason;
            break;
        case End::ClosedByServer:
            ending.text = "the server " + server_ + " closed the connection";
            break;
        case End::Lost: ending.text = "lost the connection to " + server_ + ": " + reason; break;
    }
    connected_ = false;
    // A frame torn off by this end is dropped, so it cannot join the next connection's bytes.
    splitter_.Reset();
    if (reconnect_) {
        ending.retryAfter = delay_.Next();
        ending.text += "; " + TryingAgainText(*ending.retryAfter);
    }
    return ending;
}

}  // namespace kx
