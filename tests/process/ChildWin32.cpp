/*
 * Starts the sleeper with CreateProcessW, its quoted path and its run time in milliseconds on the
 * command line, and keeps the process handle. While that handle is open, the ended process's ID
 * stays taken. Collect waits for the end and closes the handle; the destructor terminates and
 * collects any child not yet collected.
 */
#include "Child.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace vesperon::process::testing {

struct Child::State {
    PROCESS_INFORMATION process{};
    bool collected = false;
};

Child::Child(std::chrono::milliseconds runs) : state_(std::make_unique<State>()) {
    // Under Wine the build's Unix path is on drive Z:.
    std::string path = VESPERON_SLEEPER;
    if (path.starts_with('/')) path = "Z:" + path;
    std::wstring wide(path.begin(), path.end());
    // The slashes turn only after the drive is added: /build/s becomes Z:\build\s.
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    std::wstring line = L"\"" + wide + L"\" " + std::to_wstring(runs.count());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(wide.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &state_->process)) {
        throw std::runtime_error("cannot start " + path);
    }
    // The thread handle is never used; closing it at once leaves only hProcess to release.
    CloseHandle(state_->process.hThread);
}

Child::~Child() {
    if (!state_->collected) {
        TerminateProcess(state_->process.hProcess, 1);
        Collect();
    }
}

std::uint32_t Child::Id() const {
    return state_->process.dwProcessId;
}

// Its handle is let go: the ID may then go to another process.
void Child::Collect() {
    WaitForSingleObject(state_->process.hProcess, INFINITE);
    CloseHandle(state_->process.hProcess);
    state_->collected = true;
}

} // namespace vesperon::process::testing
