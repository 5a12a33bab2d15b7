// kx-measure-command RUNS PROGRAM [ARGS...]
//
// Runs PROGRAM with ARGS (no shell) RUNS times, its standard output going to /dev/null, and
// prints the wall time, the processor time (user + system) and the peak resident memory of
// every run, then the best and worst. On a busy machine the processor time is the steadier
// figure: the wall time then includes waiting for a core.
// Exits 1 when a run fails, 2 with a usage message when RUNS is not a number of at least 1.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// RUNS as a whole number of at least 1, or 0 for anything else (such as a program given in
// its place).
int RunsOf(const char* text) {
    int runs = 0;
    const char* end = text + std::strlen(text);
    const auto [rest, error] = std::from_chars(text, end, runs);
    return error == std::errc{} && rest == end && runs >= 1 ? runs : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc >= 3 ? RunsOf(argv[1]) : 0;
    if (runs == 0) {
        std::fprintf(stderr,
                     "usage: kx-measure-command RUNS PROGRAM [ARGS...]\n"
                     "RUNS: how many times to run PROGRAM, at least 1\n");
        return 2;
    }
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    std::vector<long> peakKb;
    for (int run = 1; run <= runs; ++run) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        // posix_spawn returns its error rather than setting errno.
        if (const int error = posix_spawn(&pid, argv[2], &actions, nullptr, argv + 2, environ);
            error != 0) {
            std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(error));
            return 1;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        const std::chrono::duration<double, std::milli> wall =
            std::chrono::steady_clock::now() - start;
        const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        wallMs.push_back(wall.count());
        cpuMs.push_back(cpu);
        peakKb.push_back(usage.ru_maxrss);
        std::printf("run %2d: %7.1f ms wall, %7.1f ms cpu, %6.1f MB peak RSS\n", run, wall.count(),
                    cpu, usage.ru_maxrss / 1024.0);
    }
    const auto [minWall, maxWall] = std::minmax_element(wallMs.begin(), wallMs.end());
    const auto [minCpu, maxCpu] = std::minmax_element(cpuMs.begin(), cpuMs.end());
    const long maxPeak = *std::max_element(peakKb.begin(), peakKb.end());
    std::printf(
        "wall: best %.1f ms, worst %.1f ms; cpu: best %.1f ms, worst %.1f ms; "
        "peak RSS: at most %.1f MB\n",
        *minWall, *maxWall, *minCpu, *maxCpu, maxPeak / 1024.0);
    return 0;
}
