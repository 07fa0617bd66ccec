// Who may use the command channel: the pipe is the user's alone, another
// user can neither keep the program from its channel nor be sent a
// command.
#include "ChannelTestSupport.h"

#include "ChannelTrust.h"
#include "Win32Text.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::kVersion;
using testing::UniqueName;
using testing::WhilePumping;

std::wstring SecurityTextOf(HANDLE object) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring result = text != nullptr ? text : L"";
    if (text != nullptr) LocalFree(text);
    LocalFree(descriptor);
    return result;
}

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(CommandChannelSecurity, ThePipeIsTheUsersAlone) {
    const UserIdentity user = CurrentUser();
    ASSERT_FALSE(user.text.empty());
    const std::wstring name = UniqueName();
    auto receiver = CommandReceiver::Claim(name, kVersion);
    ASSERT_NE(receiver, nullptr);
    // Owned by the user, one entry that grants the user, nothing inherited.
    const std::wstring text = SecurityTextOf(receiver->Pipe());
    const std::wregex usersAlone(L"O:" + user.text + L"D:P\\(A;;[^;()]+;;;" + user.text + L"\\)");
    EXPECT_TRUE(std::regex_match(text, usersAlone)) << Narrow(text);
    // The name is held: a second program cannot take it while the first has it.
    EXPECT_EQ(CommandReceiver::Claim(name, kVersion), nullptr);
    receiver.reset();
    EXPECT_NE(CommandReceiver::Claim(name, kVersion), nullptr);
}

TEST(CommandChannelSecurity, AnotherUsersTokenIsRefused) {
    if (UnderWine()) GTEST_SKIP() << "Wine grants a token whose user is deny-only as if it were the user";
    // This user's own token, with the user made deny-only: to the pipe's
    // entry it is another user.
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token));
    const UserIdentity user = CurrentUser();
    SID_AND_ATTRIBUTES disabled{const_cast<BYTE*>(user.sid.data()), 0};
    HANDLE restricted = nullptr;
    ASSERT_TRUE(CreateRestrictedToken(token, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted));
    HANDLE other = nullptr;
    HANDLE own = nullptr;
    ASSERT_TRUE(DuplicateToken(restricted, SecurityImpersonation, &other));
    ASSERT_TRUE(DuplicateToken(token, SecurityImpersonation, &own));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(ChannelSecurityText(user).c_str(),
                                                                     SDDL_REVISION_1, &descriptor, nullptr));
    const auto granted = [descriptor](HANDLE asWhom) {
        GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
        DWORD wanted = GENERIC_READ | GENERIC_WRITE;
        MapGenericMask(&wanted, &mapping);
        PRIVILEGE_SET privileges{};
        DWORD privilegesSize = sizeof(privileges);
        DWORD access = 0;
        BOOL status = FALSE;
        return AccessCheck(descriptor, asWhom, wanted, &mapping, &privileges, &privilegesSize, &access, &status) &&
               status;
    };
    EXPECT_TRUE(granted(own));
    EXPECT_FALSE(granted(other));
    LocalFree(descriptor);
    for (HANDLE handle : {token, restricted, other, own}) CloseHandle(handle);
}

// A pipe whose owner is another (the Administrators), open to all.
HANDLE AnotherUsersPipe(const std::wstring& pipeName) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:(A;;GA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, PIPE_TYPE_BYTE,
                                   1, 4'096, 4'096, 0, &attributes);
    LocalFree(descriptor);
    return pipe;
}

// Another user who makes the pipe names first (the pipe namespace is the
// machine's) cannot keep the user's program from starting, nor reach it:
// the claim is in the session's own namespace, and the pipe's name is
// random and published to the user alone. What Wine cannot show: another
// user's process failing to make the Local\ claim in this session.
TEST(CommandChannelSecurity, PipesMadeFirstByAnotherUserDoNotStopTheProgram) {
    const std::wstring key = UniqueName();
    std::vector<HANDLE> squatted;
    for (const std::wstring& pipeName : {L"\\\\.\\pipe\\" + key, L"\\\\.\\pipe\\Local\\" + key}) {
        squatted.push_back(AnotherUsersPipe(pipeName));
    }
    if (squatted.front() == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the system does not let this user name another owner";
    auto receiver = CommandReceiver::Claim(key, kVersion);
    ASSERT_NE(receiver, nullptr) << "the squatted names kept the program from its channel";
    EXPECT_TRUE(IsChannelPipeName(receiver->PipeName()));
    EXPECT_EQ(PublishedPipeName(key), receiver->PipeName());
    // Not the same name twice: nothing to guess from one program to the next.
    auto other = CommandReceiver::Claim(UniqueName(), kVersion);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->PipeName(), receiver->PipeName());
    other.reset();

    testing::WindowFixture fx(vesperon::testing::At(testing::kDay, 12, 0, 0, 250));
    receiver->Serve(
        GetModuleHandleW(nullptr),
        [&fx](const cli::Command& command, const CommandReceiver::AnswerSink& answer) {
            fx.Form().Carry(command, answer);
        },
        [] { return false; });
    const Forwarded forwarded = WhilePumping(fx.Main(), [&] { return Forward(key, std::vector<std::string>{"--status"}); });
    EXPECT_EQ(forwarded.answer, (CommandAnswer{cli::kExitNothingArmed, "Not Active", {}}));
    receiver->Stop();
    EXPECT_EQ(PublishedPipeName(key), std::nullopt) << "the name outlived the program";
    for (HANDLE pipe : squatted) {
        if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    }
}

// Whether anything came down a pipe that plays the program.
bool NothingSent(HANDLE pipe) {
    DWORD waiting = 0;
    const BOOL peeked = PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr);
    return !peeked || waiting == 0;
}

TEST(CommandChannelSecurity, AStartSendsNothingToAPipeOfAnotherUser) {
    // The name published for the key held by a pipe whose owner is
    // another (Wine lets a process name any owner; Windows would not),
    // while the program's claim is held.
    const std::wstring name = UniqueName();
    const auto claim = ChannelClaim::Take(name);
    ASSERT_NE(claim, nullptr);
    const std::wstring pipeName = UnguessablePipeName();
    ASSERT_TRUE(PublishPipeName(name, pipeName));
    HANDLE impostor = AnotherUsersPipe(pipeName);
    if (impostor == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the system does not let this user name another owner";
    const Forwarded forwarded = Forward(name, std::vector<std::string>{"--cancel"});
    EXPECT_EQ(forwarded.answer,
              (CommandAnswer{cli::kExitUnreachable, {}, "The channel of Vesperon is held by another user: nothing was sent"}));
    EXPECT_TRUE(NothingSent(impostor));
    CloseHandle(impostor);
}

// A program that crashed leaves its pipe's name published: without the
// claim it names nothing, whoever made a pipe of that name since (this
// user, or another, who would otherwise keep every command answering 3
// until a plain start). The start finds no program, and so starts one.
TEST(CommandChannelSecurity, ANameLeftWithoutItsClaimIsNoProgram) {
    struct Case {
        const char* what;
        bool anotherUser;
    };
    for (const Case& c : {Case{"a pipe of the user's", false}, Case{"a pipe of another user's", true}}) {
        SCOPED_TRACE(c.what);
        const std::wstring name = UniqueName();
        HANDLE pipe = INVALID_HANDLE_VALUE;
        if (c.anotherUser) {
            const std::wstring pipeName = UnguessablePipeName();
            ASSERT_TRUE(PublishPipeName(name, pipeName));
            pipe = AnotherUsersPipe(pipeName);
            if (pipe == INVALID_HANDLE_VALUE) continue; // the system does not let this user name another owner
        } else {
            pipe = testing::UsersPipe(name);
        }
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(ChannelClaim::Held(name));
        const Forwarded forwarded = Forward(name, std::vector<std::string>{"--cancel"});
        EXPECT_EQ(forwarded.outcome, Forwarded::Outcome::NoProgram);
        EXPECT_TRUE(NothingSent(pipe));
        CloseHandle(pipe);
    }
}

// A process of the user's at a lower integrity (a sandboxed browser's
// child) can make a pipe of the published name, and its pipe carries its
// level as a label: nothing is sent to it. Wine gives no process a lower
// level, but keeps a pipe's label: the pipe is labelled here as a
// low-integrity process's pipe is.
TEST(CommandChannelSecurity, AStartSendsNothingToAServerOfLowerIntegrity) {
    struct Case {
        const char* what;
        std::wstring label;
        bool refused;
    };
    const Case cases[] = {
        {"no label: medium, as the system takes it", L"", false},
        {"medium", L"S:(ML;;NW;;;ME)", false},
        {"low", L"S:(ML;;NW;;;LW)", true},
        {"untrusted", L"S:(ML;;NW;;;S-1-16-0)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring name = UniqueName();
        const auto claim = ChannelClaim::Take(name);
        ASSERT_NE(claim, nullptr);
        HANDLE pipe = testing::UsersPipe(name, c.label);
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
        // Nobody answers: a start that talks to it waits out its time.
        const Forwarded forwarded =
            Forward(name, std::vector<std::string>{"--cancel"}, {.timeout = std::chrono::milliseconds(300)});
        const std::string refusal =
            "The channel of Vesperon is held by a program of lower integrity (a sandboxed one): nothing was sent";
        EXPECT_EQ(forwarded.answer.error == refusal, c.refused) << forwarded.answer.error;
        EXPECT_EQ(forwarded.answer.code, cli::kExitUnreachable);
        if (c.refused) {
            EXPECT_TRUE(NothingSent(pipe));
        }
        CloseHandle(pipe);
    }
}

// How the readings count: the lower of the pipe's label and the server's
// token, against the start's own level (medium at most: an elevated start
// still reaches the user's program on the desktop).
TEST(CommandChannelSecurity, AServerIsTrustedAtTheStartsLevelOrAbove) {
    struct Case {
        const char* what;
        ServerIntegrity server;
        DWORD own;
        bool trusted;
    };
    const Case cases[] = {
        {"the user's program, a start at the same level", {kMediumIntegrity, kMediumIntegrity}, kMediumIntegrity, true},
        {"an elevated program, whose token is closed", {kMediumIntegrity, std::nullopt}, kMediumIntegrity, true},
        {"an elevated program, an elevated start", {kHighIntegrity, kHighIntegrity}, kHighIntegrity, true},
        {"the user's program, an elevated start", {kMediumIntegrity, kMediumIntegrity}, kHighIntegrity, true},
        {"a low pipe", {kLowIntegrity, std::nullopt}, kMediumIntegrity, false},
        {"a low token behind a pipe without label", {kMediumIntegrity, kLowIntegrity}, kMediumIntegrity, false},
        {"a low server, an elevated start", {kLowIntegrity, kLowIntegrity}, kHighIntegrity, false},
        {"a label that cannot be read", {std::nullopt, kMediumIntegrity}, kMediumIntegrity, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TrustedServer(c.server, c.own), c.trusted) << c.what;
}

} // namespace
} // namespace vesperon::win32
