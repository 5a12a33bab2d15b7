#pragma once
// What the status line says after a load that gave no records and no messages: which file
// gave no frames and, when it looks like the other kind of input, the command that opens it.

#include <string>
#include <vector>

#include "decode/session.h"

namespace kx {

// `paths` were read with the reader of `chosen`. Empty when some file has frames of that kind
// (they were not telemetry or relayed messages, which the session log tells).
std::string EmptyLoadText(const std::vector<std::string>& paths, ReaderKind chosen);

}  // namespace kx
