// A program that ends on its own after the milliseconds it is given: the
// process the tests wait for, on both systems. Its name is longer than the
// 15 bytes Linux keeps of a program's name.
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char* argv[]) {
    const long ms = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}
