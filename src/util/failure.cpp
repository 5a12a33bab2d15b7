/*
 * Builds a Failure from errno and turns one into a single line of text.
 */
#include "util/failure.h"

#include <cerrno>
#include <cstring>

#include "util/shown_path.h"

namespace kx {

Failure Failure::FromErrno(std::string action, std::string path) {
    // errno is read at the moment of the call, so FromErrno must come before any close or unlink
    // that may change errno.
    return {std::move(action), std::move(path), std::strerror(errno)};
}

std::string Failure::Text() const {
    std::string place = ShownPath(path);
    if (line > 0) {
        place += ":" + std::to_string(line);
        if (column > 0) place += ":" + std::to_string(column);
    }
    // The text uses the action and place when there is an action, the place alone when there is
    // only a path, and else the bare reason.
    if (!action.empty()) return action + " " + place + ": " + reason;
    if (!path.empty()) return place + ": " + reason;
    return reason;
}

}  // namespace kx
