/*
 * Starts the built decode program as a child process with posix_spawn. Standard input comes from a
 * chosen path, and standard error goes to a file in a private temporary folder. Standard output
 * goes there too, unless the caller names another path. RunningProgram holds the child's pid:
 * Signal, Out and Err can be used while it runs, and Wait reaps it and gathers what it wrote. The
 * destructor kills and reaps a child that was never waited for. RunDecodeProgram is construction
 * followed at once by Wait.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kx::test {

// `capture_` is declared before the path members, so it exists when they take their paths from it.
RunningProgram::RunningProgram(const std::vector<std::string>& args,
                               const std::vector<std::string>& environment,
                               const std::string& stdoutPath, const std::string& stdinPath)
    : outPath_(stdoutPath.empty() ? capture_.File("out") : stdoutPath),
      errPath_(capture_.File("err")),
      capturesOut_(stdoutPath.empty()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // argv points into `argStrings` and envp into `envStrings`, so both vectors must live until
    // posix_spawn returns. The caller's environment entries come before the inherited ones.
    std::vector<std::string> argStrings{KX_DECODE_PROGRAM};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(environment);
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The program starts with the stop signals' default actions, as from a terminal, however
    // the tests were started: under nohup, or in the background of a shell without job
    // control, SIGHUP or SIGINT would be ignored, and a program keeps ignoring what it was
    // started ignoring.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&stopSignals, signal);
    posix_spawnattr_setsigdefault(&attributes, &stopSignals);
    // Without the POSIX_SPAWN_SETSIGDEF flag, the signal set given to setsigdefault has no effect.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // When the spawn fails, `pid_` stays -1. Started then says false, Wait returns status -1 with
    // empty text, and the destructor does nothing.
    if (spawned == 0) pid_ = pid;
}

RunningProgram::~RunningProgram() {
    // After Wait, `pid_` is -1, so a finished run is not signalled again.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void RunningProgram::Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
}

std::string RunningProgram::Out() const {
    // When standard output went to the caller's path, that file is left unread and Out gives empty
    // text.
    return capturesOut_ ? ReadBytes(outPath_) : std::string();
}

std::string RunningProgram::Err() const {
    return ReadBytes(errPath_);
}

// Blocks until the child ends. `status` stays -1 unless the child exited normally, and `signal`
// stays 0 unless a signal ended it. `pid_` is cleared even when waitpid fails, so neither Signal
// nor the destructor acts on that pid again.
ProgramRun RunningProgram::Wait() {
    ProgramRun run;
    if (pid_ <= 0) return run;
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) {
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    pid_ = -1;
    run.out = Out();
    run.err = Err();
    return run;
}

ProgramRun RunDecodeProgram(const std::vector<std::string>& args,
                            const std::vector<std::string>& environment,
                            const std::string& stdoutPath, const std::string& stdinPath) {
    RunningProgram program(args, environment, stdoutPath, stdinPath);
    return program.Wait();
}

}  // namespace kx::test
