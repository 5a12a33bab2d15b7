#include "util/failure.h"

#include <cerrno>
#include <cstring>

#include "util/shown_path.h"

namespace kx {

Failure Failure::FromErrno(std::string action, std::string path) {
    return {std::move(action), std::move(path), std::strerror(errno)};
}

std::string Failure::Text() const {
    const std::string place =
        line > 0 ? ShownPath(path) + ":" + std::to_string(line) : ShownPath(path);
    if (!action.empty()) return action + " " + place + ": " + reason;
    if (!path.empty()) return place + ": " + reason;
    return reason;
}

}  // namespace kx
