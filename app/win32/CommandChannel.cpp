// The channel's two ends. The running program's end has one thread of its
// own, which waits for a client, reads its request against a deadline and
// checks it; only a command that passed every check reaches the window's
// thread, through a message to a message-only window of the channel, and
// the thread waits for the answer. Message boxes and the window's own
// modal loops dispatch that message too, so a request is answered while a
// box is open (refused, when the box's handler is still running) instead
// of sitting unread until the box goes. The window model is touched only
// on the window's thread.
#include "CommandChannel.h"

#include "CommandFrames.h"
#include "Win32Text.h"
#include "WindowProcedure.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <utility>

namespace vesperon::win32 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr wchar_t kChannelWindowClass[] = L"VesperonCommandChannel";
constexpr UINT kCommandWaiting = WM_APP + 20;
constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT kRetryMs = 50;
constexpr DWORD kPipeBuffer = 65'536;

// A handle closed when it goes.
struct OwnedHandle {
    HANDLE handle = nullptr;
    explicit OwnedHandle(HANDLE h) : handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~OwnedHandle() {
        if (handle != nullptr) CloseHandle(handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
};

DWORD MsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

enum class Transfer { Done, Ended, TimedOut, Stopped };

// Reads or writes all of `size` bytes through an overlapped pipe handle,
// until the deadline or the stop event (which may be null). Stops short
// when the other end goes. `moved` says how far it came.
Transfer Move(HANDLE pipe, HANDLE io, HANDLE stop, bool reading, char* bytes, std::size_t size,
              Clock::time_point deadline, std::size_t* moved = nullptr) {
    std::size_t done = 0;
    Transfer result = Transfer::Done;
    while (done < size) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = io;
        ResetEvent(io);
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, kPipeBuffer));
        const BOOL started = reading ? ReadFile(pipe, bytes + done, chunk, nullptr, &overlapped)
                                     : WriteFile(pipe, bytes + done, chunk, nullptr, &overlapped);
        if (!started && GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA) {
            result = Transfer::Ended;
            break;
        }
        const HANDLE events[] = {io, stop};
        const DWORD waited = WaitForMultipleObjects(stop != nullptr ? 2 : 1, events, FALSE, MsUntil(deadline));
        if (waited != WAIT_OBJECT_0) {
            CancelIoEx(pipe, &overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(pipe, &overlapped, &ignored, TRUE); // the buffer is ours again only then
            result = waited == WAIT_OBJECT_0 + 1 ? Transfer::Stopped : Transfer::TimedOut;
            break;
        }
        DWORD count = 0;
        if (!GetOverlappedResult(pipe, &overlapped, &count, FALSE) && GetLastError() != ERROR_MORE_DATA) {
            result = Transfer::Ended;
            break;
        }
        done += count;
    }
    if (moved != nullptr) *moved = done;
    return result;
}

DWORD SessionOf(DWORD process) {
    DWORD session = 0;
    ProcessIdToSessionId(process, &session);
    return session;
}

Forwarded Failure(std::string reason) {
    return {Forwarded::Outcome::Failed, CommandAnswer{cli::kExitUnreachable, {}, std::move(reason)}};
}

} // namespace

UserIdentity CurrentUser() {
    UserIdentity user;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
    const OwnedHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return user;
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const BYTE*>(sid);
    user.sid.assign(bytes, bytes + GetLengthSid(sid));
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(sid, &text)) {
        user.text = text;
        LocalFree(text);
    }
    return user;
}

std::wstring ChannelName() {
    return L"\\\\.\\pipe\\Vesperon-" + std::to_wstring(SessionOf(GetCurrentProcessId())) + L"-" + CurrentUser().text;
}

std::wstring ChannelSecurityText(const UserIdentity& user) {
    // P: nothing inherited from anywhere; the one entry is the user's.
    return L"O:" + user.text + L"G:" + user.text + L"D:P(A;;GRGW;;;" + user.text + L")";
}

std::unique_ptr<CommandServer> CommandServer::Claim(const std::wstring& name, std::string version) {
    const UserIdentity user = CurrentUser();
    if (user.text.empty()) return nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ChannelSecurityText(user).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // The first instance, and the only one: a second program fails here.
    const HANDLE pipe = CreateNamedPipeW(name.c_str(),
                                         PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         1, kPipeBuffer, kPipeBuffer, 0, &attributes);
    LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<CommandServer>(new CommandServer(pipe, std::move(version)));
}

CommandServer::CommandServer(HANDLE pipe, std::string version)
    : pipe_(pipe), version_(std::move(version)), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      io_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), answered_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      session_(SessionOf(GetCurrentProcessId())) {}

CommandServer::~CommandServer() {
    Stop();
    CloseHandle(stop_);
    CloseHandle(io_);
    CloseHandle(answered_);
}

void CommandServer::Serve(HINSTANCE instance, Carry carry, Busy busy) {
    if (thread_.joinable()) return;
    carry_ = std::move(carry);
    busy_ = std::move(busy);
    RegisterWindowClass(instance, kChannelWindowClass, &WindowProcedure<CommandServer, &CommandServer::Handle>);
    window_ = CreateWindowExW(0, kChannelWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    thread_ = std::thread([this] { Run(); });
}

void CommandServer::Stop() {
    SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
    if (window_ != nullptr) {
        KillTimer(window_, kRetryTimer);
        Detach(window_);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    // Closing the instance takes the name away: the next start may become
    // the program.
    if (pipe_ != nullptr) {
        CloseHandle(pipe_);
        pipe_ = nullptr;
    }
}

void CommandServer::Run() {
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

void CommandServer::ServeClient() {
    const auto deadline = Clock::now() + kRequestTimeout;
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
            const auto words = payloadRead == Transfer::Done
                                   ? frames::DecodeRequestPayload(payload)
                                   : std::variant<std::vector<std::string>, frames::Refusal>(
                                         frames::Refusal{std::string(frames::kIncompleteRequest)});
            if (const auto* malformed = std::get_if<frames::Refusal>(&words)) {
                answer = {cli::kExitRefused, {}, malformed->reason};
            } else {
                answer = Answer(std::get<std::vector<std::string>>(words));
            }
        }
    }
    if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) return;
    std::string bytes = frames::EncodeAnswer(answer);
    const auto answerDeadline = Clock::now() + kRequestTimeout;
    if (Move(pipe_, io_, stop_, false, bytes.data(), bytes.size(), answerDeadline) != Transfer::Done) return;
    // The answer is read once the client has closed its end (disconnecting
    // earlier would throw away what it has not read yet). Anything more it
    // sends is not listened to.
    char rest[64];
    while (Move(pipe_, io_, stop_, true, rest, sizeof(rest), answerDeadline) == Transfer::Done) {
    }
}

CommandAnswer CommandServer::Answer(const std::vector<std::string>& words) {
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const cli::CommandLine line = cli::ParseCommandLine(arguments);
    if (std::optional<CommandAnswer> answer = AnswerAtOnce(line, version_)) return *answer;
    return CarryOnWindow(HandedOver(line));
}

CommandAnswer CommandServer::CarryOnWindow(const cli::Command& command) {
    ResetEvent(answered_);
    {
        const std::lock_guard lock(mutex_);
        pending_.emplace();
        pending_->command = command;
    }
    PostMessageW(window_, kCommandWaiting, 0, 0);
    const HANDLE events[] = {answered_, stop_};
    DWORD waited = WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(kCarryTimeout.count()));
    std::unique_lock lock(mutex_);
    if (waited == WAIT_TIMEOUT && pending_->taken && !pending_->answer) {
        // Being carried out: it ends soon, and its answer is the truth.
        lock.unlock();
        waited = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        lock.lock();
    }
    Pending pending = std::move(*pending_);
    pending_.reset();
    if (pending.answer) return *pending.answer;
    // Not taken, and it never will be now: nothing was changed.
    if (waited == WAIT_OBJECT_0 + 1) return {cli::kExitUnreachable, {}, "The program is ending"};
    return {cli::kExitUnreachable, {}, std::string(pending.heldForBox ? kBusyWithBox : kNotTaken)};
}

// On the window's thread.
void CommandServer::TakePending() {
    cli::Command command;
    {
        const std::lock_guard lock(mutex_);
        if (!pending_ || pending_->taken) return;
        if (busy_ && busy_()) {
            pending_->heldForBox = true;
            SetTimer(window_, kRetryTimer, kRetryMs, nullptr);
            return;
        }
        pending_->taken = true;
        command = pending_->command;
    }
    KillTimer(window_, kRetryTimer);
    CommandAnswer answer = carry_(command);
    const std::lock_guard lock(mutex_);
    if (pending_) pending_->answer = std::move(answer);
    SetEvent(answered_);
}

LRESULT CommandServer::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCommandWaiting || (message == WM_TIMER && wParam == kRetryTimer)) {
        if (message == WM_TIMER) KillTimer(window, kRetryTimer);
        TakePending();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

Forwarded Forward(const std::wstring& name, std::span<const std::string> words, ForwardOptions options) {
    const auto deadline = Clock::now() + options.timeout;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
        // Identification only: the program may learn who asks, never act as them.
        pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return {Forwarded::Outcome::NoProgram, {}};
        if (error != ERROR_PIPE_BUSY) return Failure("Cannot reach the running Vesperon: " + SystemMessageText(error));
        // Another start is being answered.
        const DWORD left = MsUntil(deadline);
        if (left == 0) return Failure("The running Vesperon is busy with other commands: try again");
        WaitNamedPipeW(name.c_str(), std::min<DWORD>(left, 100));
    }
    const OwnedHandle owned(pipe);

    // Whoever holds the name must be this user: nothing goes to another.
    const UserIdentity user = CurrentUser();
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool ours = GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                      nullptr, &descriptor) == ERROR_SUCCESS &&
                      owner != nullptr && !user.sid.empty() &&
                      EqualSid(owner, const_cast<BYTE*>(user.sid.data())) != FALSE;
    if (descriptor != nullptr) LocalFree(descriptor);
    if (!ours) return Failure("The channel of Vesperon is held by another user: nothing was sent");

    if (options.letItComeForward) {
        ULONG server = 0;
        if (GetNamedPipeServerProcessId(pipe, &server)) AllowSetForegroundWindow(server);
    }

    OwnedHandle io(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::string request = frames::EncodeRequest(words);
    if (Move(pipe, io.handle, nullptr, false, request.data(), request.size(), deadline) != Transfer::Done) {
        return Failure("The running Vesperon did not take the command");
    }
    std::string header(frames::kHeaderSize, '\0');
    const Transfer headerRead = Move(pipe, io.handle, nullptr, true, header.data(), header.size(), deadline);
    if (headerRead == Transfer::TimedOut) return Failure("The running Vesperon did not answer in time");
    if (headerRead != Transfer::Done) return Failure("The running Vesperon ended before it answered");
    const auto length = frames::AnswerPayloadLength(header);
    if (const auto* refused = std::get_if<frames::Refusal>(&length)) return Failure(refused->reason);
    std::string payload(std::get<std::uint32_t>(length), '\0');
    if (Move(pipe, io.handle, nullptr, true, payload.data(), payload.size(), deadline) != Transfer::Done) {
        return Failure(std::string(frames::kMalformedAnswer));
    }
    auto answer = frames::DecodeAnswerPayload(payload);
    if (const auto* refused = std::get_if<frames::Refusal>(&answer)) return Failure(refused->reason);
    return {Forwarded::Outcome::Answered, std::move(std::get<CommandAnswer>(answer))};
}

} // namespace vesperon::win32
