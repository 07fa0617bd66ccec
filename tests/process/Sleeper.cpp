// A program that ends on its own after the milliseconds it is given: the
// process the tests wait for, on both systems. Its name is longer than the
// 15 bytes Linux keeps of a program's name. With --print-id it first
// prints its process ID, which a script under Wine cannot learn otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <process.h>
#define VESPERON_OWN_ID _getpid
#else
#include <unistd.h>
#define VESPERON_OWN_ID getpid
#endif

int main(int argc, char* argv[]) {
    const long ms = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    if (argc > 2 && std::strcmp(argv[2], "--print-id") == 0) {
        std::printf("%d\n", static_cast<int>(VESPERON_OWN_ID()));
        std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}
