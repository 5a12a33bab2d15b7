#pragma once
// A file name as messages show it: a name may hold any byte but "/" and NUL, and a newline
// or an escape sequence printed raw would forge lines or take over the terminal.

#include <string>
#include <string_view>

namespace kx {

// `path` with each control byte (below 0x20, and 0x7F) written as \xNN; other bytes as they
// are, so that every ordinary name, in any language, is shown unchanged.
std::string ShownPath(std::string_view path);

}  // namespace kx
