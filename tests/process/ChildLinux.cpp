/*
 * Starts the sleeper with posix_spawn, passing its run time in milliseconds as the only argument,
 * and keeps its pid and whether it was reaped. Collect blocks in waitpid, so an ended child stays
 * a zombie with its pid held until then; the destructor sends SIGKILL and reaps any child not yet
 * collected.
 */
#include "Child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace vesperon::process::testing {

struct Child::State {
    pid_t pid = 0;
    bool collected = false;
};

Child::Child(std::chrono::milliseconds runs) : state_(std::make_unique<State>()) {
    std::string path = VESPERON_SLEEPER;
    std::string ms = std::to_string(runs.count());
    char* const arguments[] = {path.data(), ms.data(), nullptr};
    if (posix_spawn(&state_->pid, path.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        throw std::runtime_error("cannot start " + path);
    }
}

Child::~Child() {
    if (!state_->collected) {
        kill(state_->pid, SIGKILL);
        Collect();
    }
}

std::uint32_t Child::Id() const {
    return static_cast<std::uint32_t>(state_->pid);
}

void Child::Collect() {
    int status = 0;
    waitpid(state_->pid, &status, 0);
    state_->collected = true;
}

} // namespace vesperon::process::testing
