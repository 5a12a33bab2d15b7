#pragma once
// Runs the built kestralix-decode as its own process, the way a user or a script does.

#include <string>
#include <vector>

namespace kx::test {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;  // standard output, unless it went to a file named by the caller
    std::string err;
};

// `environment` entries ("NAME=value") are added to this process's environment; standard
// output goes to `stdoutPath` when one is given (/dev/full, a FIFO, a file); standard input
// reads `stdinPath`.
ProgramRun RunDecodeProgram(const std::vector<std::string>& args,
                            const std::vector<std::string>& environment = {},
                            const std::string& stdoutPath = "",
                            const std::string& stdinPath = "/dev/null");

}  // namespace kx::test
