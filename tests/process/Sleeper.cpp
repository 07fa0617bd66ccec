// A program that ends on its own after the milliseconds it is given: the
// process the tests wait for, on both systems. Its name is longer than the
// 15 bytes Linux keeps of a program's name. With --print-id it first
// prints its process ID, which a script under Wine cannot learn otherwise.
// With --leader-leaves its first thread ends at once and another one runs
// on, until the program's standard input ends: a job whose main thread
// has left while its work goes on.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#define VESPERON_OWN_ID _getpid
#else
#include <pthread.h>
#include <unistd.h>
#define VESPERON_OWN_ID getpid
#endif

namespace {

[[noreturn]] void LeaveThisThread() {
#ifdef _WIN32
    ExitThread(0);
#else
    pthread_exit(nullptr);
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    const long ms = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--print-id") == 0) {
            std::printf("%d\n", static_cast<int>(VESPERON_OWN_ID()));
            std::fflush(stdout);
        }
        if (std::strcmp(argv[i], "--leader-leaves") == 0) {
            std::thread([] {
                while (std::fgetc(stdin) != EOF) {
                }
                std::exit(0);
            }).detach();
            LeaveThisThread();
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}
