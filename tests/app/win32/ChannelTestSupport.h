#pragma once

// What the tests of the command channel share: a key of their own, request
// bytes made by hand, a pipe that plays the running program, a client that
// sends raw bytes, and a way to wait for a client while the window goes on.
#include "TestWindow.h"

#include "CommandClient.h"
#include "CommandReceiver.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vesperon {

void PrintTo(const CommandAnswer& answer, std::ostream* out);

namespace win32::testing {

inline constexpr char kVersion[] = "9.9.9";

// A channel key of the test's own (a program's is its session and user).
std::wstring UniqueName();

// A deadline well ahead, as a request carries it.
std::string Deadline();

std::string Number(std::uint32_t value);
std::string Word(std::string_view word);

// Why the grammar refuses these arguments: the channel's reason for them.
std::string GrammarReason(const std::vector<std::string>& words);

// A pipe under a name nobody could guess, with the channel's own security
// (and a mandatory label, where one is given in SDDL, "S:(ML;;NW;;;LW)"),
// published for a key, for a test that plays the running program (which
// holds the key's claim too, ChannelClaim.h).
HANDLE UsersPipe(const std::wstring& key, const std::wstring& label = {});

// Runs `work` on a thread of its own while this thread (the window's) goes
// on handling its messages, and gives back what it returned.
template <typename Work>
auto WhilePumping(HWND main, Work work) {
    std::optional<decltype(work())> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result.emplace(work());
        done = true;
    });
    const ULONGLONG end = GetTickCount64() + 20'000;
    while (!done && GetTickCount64() < end) {
        Pump(main);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    worker.join();
    return std::move(*result);
}


// A client that sends bytes of its own making and reads what comes back:
// nothing, when the channel closed without an answer.
std::optional<CommandAnswer> SendRaw(const std::wstring& name, const std::string& bytes);

} // namespace win32::testing
} // namespace vesperon
