#pragma once
// kestralix-decode: loads files as the window's open commands do and writes the exports,
// without a window.

#include <iosfwd>
#include <string>
#include <vector>

namespace kx {

// Runs the command with `args` (without the program name). Returns the exit status:
// 0 done, 1 an input or output failed, 2 usage error.
int RunDecodeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kx
