#include "util/failure.h"

#include <cerrno>
#include <cstring>

#include "util/shown_path.h"

namespace kx {

Failure Failure::FromErrno(std::string action, std::string path) {
    return {std::move(action), std::move(path), std::strerror(errno)};
}

std::string Failure::Text() const {
    if (!action.empty()) return action + " " + ShownPath(path) + ": " + reason;
    if (!path.empty()) return ShownPath(path) + ": " + reason;
    return reason;
}

}  // namespace kx
