#pragma once
// kestralix-kiss-server's options, in one table.

#include <string>
#include <vector>

#include "app/option_table.h"

namespace kx {

struct KissServerOptions {
    std::vector<std::string> files;
    int port = 8001;
    double interval = 1;
    bool loop = false;
};

const ProgramOptions<KissServerOptions>& KissServerProgramOptions();

}  // namespace kx
