#pragma once

#include "ChannelClaim.h"
#include "ChannelPlace.h"
#include "CommandFrames.h"
#include "CommandLine.h"
#include "Commands.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The channel a start uses to hand its command to the program that runs
// for the same user in the same desktop session: a named pipe under a name
// only that user can learn (ChannelPlace.h), held by the process that
// holds the session's claim. Its security descriptor is owned by the user
// and grants the user alone (another user's process cannot open it),
// remote clients are rejected, and the receiver refuses a client of another
// session (the pipe namespace is shared by all sessions). A client checks
// in turn that the pipe it reached is owned by its own user before it
// sends anything.
//
// A request carries its deadline on the machine's monotonic clock: the
// program carries it out only before then, and answers as soon as the
// window's model has done it, so "could not be reached" (exit code 3)
// always means that nothing changed.
namespace vesperon::win32 {

// How long the running program gives a client to send its request.
inline constexpr std::chrono::milliseconds kRequestTimeout{1'000};

// What is said when the window cannot take a command in time.
inline constexpr std::string_view kBusyWithBox =
    "Vesperon is showing a message: answer it, then try again. Nothing was changed";
inline constexpr std::string_view kNotTaken = "Vesperon did not take the command in time. Nothing was changed";
inline constexpr std::string_view kLate = "The request came after its deadline: nothing was changed";
inline constexpr std::string_view kOtherSession = "Refused a request from another session";

// The running program's end of the channel.
class CommandReceiver {
public:
    using AnswerSink = std::function<void(const CommandAnswer&)>;
    // Carries a command out on the window's thread, giving its answer as
    // soon as the window's model has done it (TForm2::Carry).
    using Carry = std::function<void(const cli::Command&, const AnswerSink&)>;
    // Whether the window cannot take an arming now (a message box of its
    // own is open, its handler still running beneath it).
    using Busy = std::function<bool()>;

    // Takes the claim of the key, makes the channel's pipe and publishes
    // its name; or nothing when a program already holds the key (or the
    // channel cannot be made). `version` is what "--version" says.
    static std::unique_ptr<CommandReceiver> Claim(const std::wstring& key, std::string version);
    ~CommandReceiver();
    CommandReceiver(const CommandReceiver&) = delete;
    CommandReceiver& operator=(const CommandReceiver&) = delete;

    // Answers requests from now on: each is read and checked on a thread
    // of the channel's own, and a command is carried out on the calling
    // thread (the window's), between its messages, whatever message loop
    // runs them. Clients that came earlier are answered then.
    void Serve(HINSTANCE instance, Carry carry, Busy busy);
    // Ends serving, takes the name back and closes the channel; a client
    // in the middle of a request sees the channel close.
    void Stop();

    HANDLE Pipe() const noexcept { return pipe_; }
    const std::wstring& PipeName() const noexcept { return pipeName_; }

private:
    // A command handed to the window's thread, and its answer.
    struct Pending {
        cli::Command command;
        std::uint64_t deadline = 0;
        bool taken = false; // by the window's thread, which will answer it
        bool heldForBox = false;
        std::optional<CommandAnswer> answer;
    };

    CommandReceiver(std::unique_ptr<ChannelClaim> claim, std::wstring key, std::wstring pipeName, HANDLE pipe,
                    std::string version);
    void Run();
    void ServeClient();
    CommandAnswer Answer(const frames::Request& request);
    CommandAnswer CarryOnWindow(const cli::Command& command, std::uint64_t deadline);
    void TakePending();
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<ChannelClaim> claim_;
    std::wstring key_;
    std::wstring pipeName_;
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

} // namespace vesperon::win32
