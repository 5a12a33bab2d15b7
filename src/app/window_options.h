#pragma once
// kestralix's command line: files to open, --help and --version. The window has no options of
// its own; the Qt ones (-platform, …) are the toolkit's.

#include "app/option_table.h"

namespace kx {

struct WindowOptions {};

const ProgramOptions<WindowOptions>& WindowProgramOptions();

}  // namespace kx
