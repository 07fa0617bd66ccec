// The running program's end of the channel. It has one thread of its own,
// which waits for a client, reads its request against a deadline and
// checks it; only a command that passed every check reaches the window's
// thread, through a message to a message-only window of the channel, and
// the thread waits for the answer until the request's own deadline.
// Message boxes and the window's own modal loops dispatch that message
// too, so a request is answered while a box is open (an arming held back
// while the box's handler still runs beneath it) instead of sitting unread
// until the box goes. The window model is touched only on the window's
// thread. The client's end is CommandClient.cpp.
#include "CommandReceiver.h"

#include "PipeTransfer.h"
#include "WindowProcedure.h"

#include <sddl.h>

#include <utility>

namespace vesperon::win32 {
namespace {

constexpr wchar_t kChannelWindowClass[] = L"VesperonCommandChannel";
constexpr UINT kCommandWaiting = WM_APP + 20;
constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT kRetryMs = 50;
constexpr DWORD kPipeBuffer = 65'536;

DWORD SessionOf(DWORD process) {
    DWORD session = 0;
    ProcessIdToSessionId(process, &session);
    return session;
}

// Milliseconds until a deadline on the monotonic clock.
DWORD MsUntilDeadline(std::uint64_t deadline) {
    const std::uint64_t now = MonotonicMicroseconds();
    return now < deadline ? static_cast<DWORD>((deadline - now + 999U) / 1000U) : 0;
}

bool Passed(std::uint64_t deadline) {
    return MonotonicMicroseconds() >= deadline;
}

} // namespace

std::unique_ptr<CommandReceiver> CommandReceiver::Claim(const std::wstring& key, std::string version) {
    const UserIdentity user = CurrentUser();
    if (user.text.empty()) return nullptr;
    std::unique_ptr<ChannelClaim> claim = ChannelClaim::Take(key);
    const std::wstring name = UnguessablePipeName();
    if (claim == nullptr || name.empty()) return nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ChannelSecurityText(user).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // The first instance, and the only one: nobody made it before.
    const HANDLE pipe = CreateNamedPipeW(name.c_str(),
                                         PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         1, kPipeBuffer, kPipeBuffer, 0, &attributes);
    LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) return nullptr;
    if (!PublishPipeName(key, name)) {
        CloseHandle(pipe);
        return nullptr;
    }
    return std::unique_ptr<CommandReceiver>(new CommandReceiver(std::move(claim), key, name, pipe, std::move(version)));
}

CommandReceiver::CommandReceiver(std::unique_ptr<ChannelClaim> claim, std::wstring key, std::wstring pipeName,
                                 HANDLE pipe, std::string version)
    : claim_(std::move(claim)), key_(std::move(key)), pipeName_(std::move(pipeName)), pipe_(pipe),
      version_(std::move(version)), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      io_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), answered_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      session_(SessionOf(GetCurrentProcessId())) {}

CommandReceiver::~CommandReceiver() {
    Stop();
    CloseHandle(stop_);
    CloseHandle(io_);
    CloseHandle(answered_);
}

void CommandReceiver::Serve(HINSTANCE instance, Carry carry, Busy busy) {
    if (thread_.joinable()) return;
    carry_ = std::move(carry);
    busy_ = std::move(busy);
    RegisterWindowClass(instance, kChannelWindowClass, &WindowProcedure<CommandReceiver, &CommandReceiver::Handle>);
    window_ = CreateWindowExW(0, kChannelWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    thread_ = std::thread([this] { Run(); });
}

void CommandReceiver::Stop() {
    SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
    if (window_ != nullptr) {
        KillTimer(window_, kRetryTimer);
        Detach(window_);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    // The name taken back, the pipe closed, the claim let go: the next
    // start may become the program.
    if (pipe_ != nullptr) {
        WithdrawPipeName(key_, pipeName_);
        CloseHandle(pipe_);
        pipe_ = nullptr;
    }
    claim_.reset();
}

void CommandReceiver::Run() {
    while (WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = io_;
        ResetEvent(io_);
        bool connected = ConnectNamedPipe(pipe_, &overlapped) != FALSE;
        const DWORD error = GetLastError();
        if (!connected && error == ERROR_PIPE_CONNECTED) connected = true;
        if (!connected && error == ERROR_IO_PENDING) {
            const HANDLE events[] = {io_, stop_};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIoEx(pipe_, &overlapped);
                DWORD ignored = 0;
                GetOverlappedResult(pipe_, &overlapped, &ignored, TRUE);
                break;
            }
            DWORD ignored = 0;
            connected = GetOverlappedResult(pipe_, &overlapped, &ignored, FALSE) != FALSE;
        }
        if (connected) {
            ServeClient();
        } else if (error != ERROR_NO_DATA) {
            // Not a client that came and went: do not spin on a failing pipe.
            WaitForSingleObject(stop_, 100);
        }
        DisconnectNamedPipe(pipe_);
    }
}

void CommandReceiver::ServeClient() {
    const auto deadline = ChannelClock::now() + kRequestTimeout;
    CommandAnswer answer;
    ULONG clientSession = 0;
    std::string header(frames::kHeaderSize, '\0');
    std::size_t received = 0;
    // Nothing of another session's is read.
    const bool sameSession = GetNamedPipeClientSessionId(pipe_, &clientSession) && clientSession == session_;
    const Transfer headerRead = sameSession ? Move(pipe_, io_, stop_, true, header.data(), header.size(), deadline,
                                                   &received)
                                            : Transfer::Done;
    if (headerRead == Transfer::Stopped || (sameSession && received == 0)) return; // nobody asked, or is left
    if (!sameSession) {
        answer = {cli::kExitRefused, {}, std::string(kOtherSession)};
    } else if (headerRead != Transfer::Done) {
        answer = {cli::kExitRefused, {}, frames::ShortRequestRefusal(header.substr(0, received)).reason};
    } else {
        const auto length = frames::RequestPayloadLength(header);
        if (const auto* refused = std::get_if<frames::Refusal>(&length)) {
            answer = {cli::kExitRefused, {}, refused->reason};
        } else {
            std::string payload(std::get<std::uint32_t>(length), '\0');
            const Transfer payloadRead = Move(pipe_, io_, stop_, true, payload.data(), payload.size(), deadline);
            if (payloadRead == Transfer::Stopped) return;
            const auto request = payloadRead == Transfer::Done
                                     ? frames::DecodeRequestPayload(payload)
                                     : std::variant<frames::Request, frames::Refusal>(
                                           frames::Refusal{std::string(frames::kIncompleteRequest)});
            if (const auto* malformed = std::get_if<frames::Refusal>(&request)) {
                answer = {cli::kExitRefused, {}, malformed->reason};
            } else {
                answer = Answer(std::get<frames::Request>(request));
            }
        }
    }
    if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) return;
    std::string bytes = frames::EncodeAnswer(answer);
    const auto answerDeadline = ChannelClock::now() + kRequestTimeout;
    if (Move(pipe_, io_, stop_, false, bytes.data(), bytes.size(), answerDeadline) != Transfer::Done) return;
    // The answer is read once the client has closed its end (disconnecting
    // earlier would throw away what it has not read yet). Anything more it
    // sends is not listened to.
    char rest[64];
    while (Move(pipe_, io_, stop_, true, rest, sizeof(rest), answerDeadline) == Transfer::Done) {
    }
}

CommandAnswer CommandReceiver::Answer(const frames::Request& request) {
    const std::vector<std::string_view> arguments(request.words.begin(), request.words.end());
    const cli::CommandLine line = cli::ParseCommandLine(arguments);
    if (std::optional<CommandAnswer> answer = AnswerAtOnce(line, version_)) return *answer;
    return CarryOnWindow(HandedOver(line), request.deadline);
}

CommandAnswer CommandReceiver::CarryOnWindow(const cli::Command& command, std::uint64_t deadline) {
    if (Passed(deadline)) return {cli::kExitUnreachable, {}, std::string(kLate)};
    ResetEvent(answered_);
    {
        const std::lock_guard lock(mutex_);
        pending_.emplace();
        pending_->command = command;
        pending_->deadline = deadline;
    }
    PostMessageW(window_, kCommandWaiting, 0, 0);
    const HANDLE events[] = {answered_, stop_};
    DWORD waited = WaitForMultipleObjects(2, events, FALSE, MsUntilDeadline(deadline));
    std::unique_lock lock(mutex_);
    if (waited == WAIT_TIMEOUT && pending_->taken && !pending_->answer) {
        // Taken in time and being carried out (the model's work, a moment):
        // its answer is the truth.
        lock.unlock();
        waited = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        lock.lock();
    }
    // Once it is out of the line, the window's thread never takes it.
    Pending pending = std::move(*pending_);
    pending_.reset();
    if (pending.answer) return *pending.answer;
    if (waited == WAIT_OBJECT_0 + 1) return {cli::kExitUnreachable, {}, std::string(kProgramEnding)};
    return {cli::kExitUnreachable, {}, std::string(pending.heldForBox ? kBusyWithBox : kNotTaken)};
}

// On the window's thread. Only an arming waits for an open box: a cancel,
// the status and showing the window cannot interfere with what it asks.
void CommandReceiver::TakePending() {
    cli::Command command;
    {
        const std::lock_guard lock(mutex_);
        if (!pending_ || pending_->taken || Passed(pending_->deadline)) return;
        if (std::holds_alternative<cli::Arm>(pending_->command) && busy_ && busy_()) {
            pending_->heldForBox = true;
            SetTimer(window_, kRetryTimer, kRetryMs, nullptr);
            return;
        }
        pending_->taken = true;
        command = pending_->command;
    }
    KillTimer(window_, kRetryTimer);
    carry_(command, [this](const CommandAnswer& answer) {
        const std::lock_guard lock(mutex_);
        if (pending_) pending_->answer = answer;
        SetEvent(answered_);
    });
}

LRESULT CommandReceiver::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCommandWaiting || (message == WM_TIMER && wParam == kRetryTimer)) {
        if (message == WM_TIMER) KillTimer(window, kRetryTimer);
        TakePending();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vesperon::win32
