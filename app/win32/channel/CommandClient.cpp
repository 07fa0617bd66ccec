// The channel's client end: a start finds the pipe whose name the program
// published for the user (while the program's claim is held), checks that
// the user owns it and that its server runs at no lower integrity, and
// sends its words with the deadline by which they must be carried out.
#include "CommandClient.h"

#include "ChannelClaim.h"
#include "ChannelPlace.h"
#include "ChannelTrust.h"
#include "CommandFrames.h"
#include "PipeTransfer.h"
#include "PrintableText.h"
#include "ProgramName.h"
#include "Win32Text.h"

#include <aclapi.h>

#include <algorithm>

namespace vesperon::win32 {
namespace {

// "running Vesperon", as the failures below name the program.
std::string RunningProgram() { return "running " + std::string(kProgramName); }

Forwarded Failure(std::string reason) {
    return {Forwarded::Outcome::Failed, CommandAnswer{cli::kExitUnreachable, {}, std::move(reason)}};
}

bool OwnedByThisUser(HANDLE pipe) {
    const UserIdentity user = CurrentUser();
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool ours = GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                      nullptr, &descriptor) == ERROR_SUCCESS &&
                      owner != nullptr && !user.sid.empty() &&
                      EqualSid(owner, const_cast<BYTE*>(user.sid.data())) != FALSE;
    if (descriptor != nullptr) LocalFree(descriptor);
    return ours;
}

// What the program wrote, as this start may print it.
CommandAnswer Printable(CommandAnswer answer) {
    answer.output = PrintableText(answer.output, LineBreaks::Keep);
    answer.error = PrintableText(answer.error, LineBreaks::Keep);
    return answer;
}

} // namespace

Forwarded Forward(const std::wstring& key, std::span<const std::string> words, ForwardOptions options) {
    const auto deadline = ChannelClock::now() + options.timeout;
    const std::uint64_t carriedOutBy =
        MonotonicMicroseconds() +
        static_cast<std::uint64_t>(std::chrono::microseconds(options.timeout - std::min(options.timeout / 2, kAnswerTravel)).count());
    // A name outlives a program that crashed: it means nothing without the claim.
    if (!ChannelClaim::Held(key)) return {Forwarded::Outcome::NoProgram, {}};
    const std::optional<std::wstring> name = PublishedPipeName(key);
    if (!name || !IsChannelPipeName(*name)) return {Forwarded::Outcome::NoProgram, {}};
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
        // Identification only: the program may learn who asks, never act as them.
        pipe = CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        // A name left by a program that has gone.
        if (error == ERROR_FILE_NOT_FOUND) return {Forwarded::Outcome::NoProgram, {}};
        if (error != ERROR_PIPE_BUSY) return Failure("Cannot reach the " + RunningProgram() + ": " + SystemMessageText(error));
        // Another start is being answered.
        const DWORD left = MsUntil(deadline);
        if (left == 0) return Failure("The " + RunningProgram() + " is busy with other commands: try again");
        WaitNamedPipeW(name->c_str(), std::min<DWORD>(left, 100));
    }
    const OwnedHandle owned(pipe);

    // Whoever holds the name must be this user: nothing goes to another.
    if (!OwnedByThisUser(pipe)) return Failure("The channel of " + std::string(kProgramName) + " is held by another user: nothing was sent");
    // Nor to a program of the user's that runs at a lower integrity.
    if (!TrustedServer(IntegrityOfServer(pipe), OwnIntegrity())) {
        return Failure("The channel of " + std::string(kProgramName) +
                       " is held by a program of lower integrity (a sandboxed one): nothing was sent");
    }

    if (options.letItComeForward) {
        ULONG server = 0;
        if (GetNamedPipeServerProcessId(pipe, &server)) AllowSetForegroundWindow(server);
    }

    OwnedHandle io(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::string request = frames::EncodeRequest(words, carriedOutBy);
    if (Move(pipe, io.handle, nullptr, false, request.data(), request.size(), deadline) != Transfer::Done) {
        return Failure("The " + RunningProgram() + " did not take the command");
    }
    std::string header(frames::kHeaderSize, '\0');
    const Transfer headerRead = Move(pipe, io.handle, nullptr, true, header.data(), header.size(), deadline);
    if (headerRead == Transfer::TimedOut) return Failure("The " + RunningProgram() + " did not answer in time");
    if (headerRead != Transfer::Done) return Failure("The " + RunningProgram() + " ended before it answered");
    const auto length = frames::AnswerPayloadLength(header);
    if (const auto* refused = std::get_if<frames::Refusal>(&length)) return Failure(refused->reason);
    std::string payload(std::get<std::uint32_t>(length), '\0');
    if (Move(pipe, io.handle, nullptr, true, payload.data(), payload.size(), deadline) != Transfer::Done) {
        return Failure(std::string(frames::kMalformedAnswer));
    }
    auto decoded = frames::DecodeAnswerPayload(payload);
    if (const auto* refused = std::get_if<frames::Refusal>(&decoded)) return Failure(refused->reason);
    CommandAnswer answer = Printable(std::move(std::get<CommandAnswer>(decoded)));
    if (answer.code == cli::kExitUnreachable && answer.error == kProgramEnding) {
        return {Forwarded::Outcome::Ending, std::move(answer)};
    }
    return {Forwarded::Outcome::Answered, std::move(answer)};
}

} // namespace vesperon::win32
