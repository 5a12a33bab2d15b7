#pragma once
// Runs the built kestralix-decode as its own process, the way a user or a script does.

#include <sys/types.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace kx::test {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out;  // standard output, unless it went to a file named by the caller
    std::string err;
};

// A run of kestralix-decode that goes on while the test looks at it or signals it. A run
// still going when the object goes is killed.
class RunningProgram {
public:
    // `environment` entries ("NAME=value") are added to this process's environment; standard
    // output goes to `stdoutPath` when one is given (/dev/full, a FIFO, a file); standard
    // input reads `stdinPath`.
    explicit RunningProgram(const std::vector<std::string>& args,
                            const std::vector<std::string>& environment = {},
                            const std::string& stdoutPath = "",
                            const std::string& stdinPath = "/dev/null");
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const;
    // What the program has written so far.
    std::string Out() const;
    std::string Err() const;
    // Waits for the end of the run.
    ProgramRun Wait();

private:
    TempDir capture_;
    std::string outPath_, errPath_;
    bool capturesOut_ = true;
    pid_t pid_ = -1;
};

// Runs the program to its end (see RunningProgram).
ProgramRun RunDecodeProgram(const std::vector<std::string>& args,
                            const std::vector<std::string>& environment = {},
                            const std::string& stdoutPath = "",
                            const std::string& stdinPath = "/dev/null");

}  // namespace kx::test
