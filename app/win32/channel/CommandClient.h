#pragma once

#include "Commands.h"

#include <chrono>
#include <span>
#include <string>

// A start's end of the channel (CommandReceiver.h says what the channel
// is): it hands its words to the running program and waits for the answer.
namespace vesperon::win32 {

// How long a start waits for the running program in all, connecting
// included, and how much of it the program leaves for the answer's way
// back.
inline constexpr std::chrono::milliseconds kForwardTimeout{1'800};
inline constexpr std::chrono::milliseconds kAnswerTravel{300};

// How a start's forwarding ended.
struct Forwarded {
    // Ending: the program holding the channel is ending, and a command
    // treats it as no program.
    enum class Outcome { Answered, NoProgram, Ending, Failed };
    Outcome outcome = Outcome::Failed;
    CommandAnswer answer; // Answered: the program's; Failed: why, exit code 3
};

struct ForwardOptions {
    std::chrono::milliseconds timeout = kForwardTimeout;
    // The running program may take the foreground (to show its window).
    bool letItComeForward = false;
};

// Hands a start's argument words to the program holding the key's channel
// and waits for its answer, all within the timeout.
Forwarded Forward(const std::wstring& key, std::span<const std::string> words, ForwardOptions options = {});

} // namespace vesperon::win32
