#pragma once

#include "CommandLine.h"
#include "Commands.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

// The channel a start uses to hand its command to the program that runs
// for the same user in the same desktop session: a named pipe,
// \\.\pipe\Vesperon-<session id>-<user SID>. Holding its first instance is
// what makes a process the program; every later start is a client. Its
// security descriptor is owned by the user and grants the user alone
// (another user's process cannot open it), remote clients are rejected,
// and the server refuses a client of another session (the pipe namespace
// is shared by all sessions). A client checks in turn that the pipe it
// reached is owned by its own user before it sends anything.
namespace vesperon::win32 {

// The user of this process: its SID, in binary and as text.
struct UserIdentity {
    std::vector<BYTE> sid;
    std::wstring text;
};
UserIdentity CurrentUser();

// The channel's name for this user in this session.
std::wstring ChannelName();

// The pipe's security descriptor: owned by the user, whose read and write
// access is all it grants, with nothing inherited.
std::wstring ChannelSecurityText(const UserIdentity& user);

// How long a start waits for the running program, and how long the running
// program gives a client to send its request and a command to be carried
// out: a command returns within two seconds either way.
inline constexpr std::chrono::milliseconds kForwardTimeout{1'800};
inline constexpr std::chrono::milliseconds kRequestTimeout{1'000};
inline constexpr std::chrono::milliseconds kCarryTimeout{1'000};

// What is said when the window cannot take a command in time.
inline constexpr std::string_view kBusyWithBox =
    "Vesperon is showing a message: answer it, then try again. Nothing was changed";
inline constexpr std::string_view kNotTaken = "Vesperon did not take the command in time. Nothing was changed";
inline constexpr std::string_view kOtherSession = "Refused a request from another session";

// The running program's end of the channel.
class CommandServer {
public:
    // Carries a command out on the window's thread.
    using Carry = std::function<CommandAnswer(const cli::Command&)>;
    // Whether the window cannot take a command now (a message box of its
    // own is open, its handler still running beneath it).
    using Busy = std::function<bool()>;

    // Makes the channel's first instance, or nothing when a program already
    // holds the channel (or it cannot be made). `version` is what
    // "--version" says.
    static std::unique_ptr<CommandServer> Claim(const std::wstring& name, std::string version);
    ~CommandServer();
    CommandServer(const CommandServer&) = delete;
    CommandServer& operator=(const CommandServer&) = delete;

    // Answers requests from now on: each is read and checked on a thread
    // of the channel's own, and a command is carried out on the calling
    // thread (the window's), between its messages, whatever message loop
    // runs them. Clients that came earlier are answered then.
    void Serve(HINSTANCE instance, Carry carry, Busy busy);
    // Ends serving and closes the channel; a client in the middle of a
    // request sees the channel close.
    void Stop();

    HANDLE Pipe() const noexcept { return pipe_; }

private:
    // A command handed to the window's thread, and its answer.
    struct Pending {
        cli::Command command;
        bool taken = false;   // by the window's thread, which will answer it
        bool heldForBox = false;
        std::optional<CommandAnswer> answer;
    };

    CommandServer(HANDLE pipe, std::string version);
    void Run();
    void ServeClient();
    CommandAnswer Answer(const std::vector<std::string>& words);
    CommandAnswer CarryOnWindow(const cli::Command& command);
    void TakePending();
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HANDLE pipe_;
    std::string version_;
    HANDLE stop_;     // manual reset: the thread ends
    HANDLE io_;       // the pipe's overlapped operations
    HANDLE answered_; // auto reset: the window's thread answered
    DWORD session_ = 0;
    HWND window_ = nullptr;
    Carry carry_;
    Busy busy_;
    std::mutex mutex_;
    std::optional<Pending> pending_;
    std::thread thread_;
};

// How a start's forwarding ended.
struct Forwarded {
    enum class Outcome { Answered, NoProgram, Failed };
    Outcome outcome = Outcome::Failed;
    CommandAnswer answer; // Answered: the program's; Failed: why, exit code 3
};

struct ForwardOptions {
    std::chrono::milliseconds timeout = kForwardTimeout;
    // The running program may take the foreground (to show its window).
    bool letItComeForward = false;
};

// Hands a start's argument words to the running program and waits for its
// answer.
Forwarded Forward(const std::wstring& name, std::span<const std::string> words, ForwardOptions options = {});

} // namespace vesperon::win32
