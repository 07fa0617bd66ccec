// command_probe RUNS PROGRAM [ARGS...]
// Runs PROGRAM with its arguments RUNS times, one after the other, its
// output thrown away, and prints one line a run:
//   command_ms=<from the start of the process to its exit, ms> exit=<code>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (int run = 0; run < runs; ++run) {
        const auto started = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (posix_spawn(&child, argv[2], &quiet, nullptr, argv + 2, environ) != 0) {
            std::fprintf(stderr, "command_probe: %s did not start\n", argv[2]);
            return 1;
        }
        int status = 0;
        waitpid(child, &status, 0);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::printf("command_ms=%.1f exit=%d\n", ms, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    posix_spawn_file_actions_destroy(&quiet);
    return 0;
}
