#pragma once
// Runs kestralix-decode in the test's own process and keeps what the last run printed.

#include <sstream>
#include <string>
#include <vector>

#include "app/headless_command.h"

namespace kx::test {

class DecodeCommandRunner {
protected:
    int RunDecode(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return RunDecodeCommand(args, out, err);
    }

    std::ostringstream out, err;
};

}  // namespace kx::test
