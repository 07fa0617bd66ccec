// A program that ends on its own after the milliseconds it is given: the
// process the tests wait for, on both systems. Its name is longer than the
// 15 bytes Linux keeps of a program's name. With --print-id it first
// prints its process ID, which a script under Wine cannot learn otherwise.
// With --leader-leaves its first thread ends at once and another one runs
// on, until the program's standard input ends: a job whose main thread
// has left while its work goes on. With --until-file PATH it ends once
// that file exists, not on its own: a script then says when, however
// slowly a loaded machine starts the programs it checks meanwhile.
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
        if (std::strcmp(argv[i], "--until-file") == 0 && i + 1 < argc) {
            // Looked for often enough that the end it tells is as prompt
            // as a timed one, at a cost no test notices.
            while (true) {
                if (std::FILE* told = std::fopen(argv[i + 1], "rb")) {
                    std::fclose(told);
                    return 0;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}
