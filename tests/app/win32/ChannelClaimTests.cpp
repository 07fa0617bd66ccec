// Who may become the program: the claim is made where only the user's own
// processes at medium integrity or above can make it. Wine 8 has no private
// namespaces, so a system that has them is played through the seam; the
// kernel's part (a boundary that lower-integrity code is outside of) only
// Windows can show.
#include "ChannelClaim.h"
#include "ChannelPlace.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

// Private namespaces and mutexes kept in tables; a namespace can be opened
// until the handle it was made with is closed.
class PlayedClaims final : public IClaimSystem {
public:
    bool namespaces = true;
    DWORD refusal = ERROR_SUCCESS; // what making a namespace answers instead, if set
    std::vector<std::vector<BYTE>> boundaries; // the SIDs they were asked for
    std::vector<std::wstring> securities;      // of what was made, in SDDL
    std::map<std::wstring, HANDLE> spaces;     // by name, with the handle they were made with
    std::map<std::wstring, int> mutexes;       // by name, with their handles' count
    std::map<HANDLE, std::wstring> handles;
    int boundariesLeft = 0;

    HANDLE CreateBoundary(const std::vector<BYTE>& userSid) override {
        if (!namespaces) return nullptr;
        boundaries.push_back(userSid);
        ++boundariesLeft;
        return Next(L"boundary");
    }
    void DeleteBoundary(HANDLE boundary) override {
        --boundariesLeft;
        handles.erase(boundary);
    }
    Made CreateNamespace(SECURITY_ATTRIBUTES& attributes, HANDLE, const std::wstring& prefix) override {
        securities.push_back(Text(attributes));
        if (refusal != ERROR_SUCCESS) return {nullptr, refusal};
        if (spaces.contains(prefix)) return {nullptr, ERROR_ALREADY_EXISTS};
        const HANDLE space = Next(L"space:" + prefix);
        spaces[prefix] = space;
        return {space, ERROR_SUCCESS};
    }
    Made OpenNamespace(HANDLE, const std::wstring& prefix) override {
        if (!spaces.contains(prefix)) return {nullptr, ERROR_PATH_NOT_FOUND};
        return {Next(L"opened:" + prefix), ERROR_SUCCESS};
    }
    void CloseNamespace(HANDLE space) override {
        const std::wstring name = handles.at(space);
        if (name.starts_with(L"space:")) spaces.erase(name.substr(6));
        handles.erase(space);
    }
    Made CreateClaimMutex(SECURITY_ATTRIBUTES& attributes, const std::wstring& name) override {
        securities.push_back(Text(attributes));
        const bool there = mutexes[name]++ > 0;
        return {Next(L"mutex:" + name), there ? static_cast<DWORD>(ERROR_ALREADY_EXISTS) : ERROR_SUCCESS};
    }
    Made OpenClaimMutex(const std::wstring& name) override {
        if (mutexes[name] == 0) return {nullptr, ERROR_FILE_NOT_FOUND};
        ++mutexes[name];
        return {Next(L"mutex:" + name), ERROR_SUCCESS};
    }
    void CloseClaimMutex(HANDLE mutex) override {
        --mutexes[handles.at(mutex).substr(6)];
        handles.erase(mutex);
    }

private:
    HANDLE Next(const std::wstring& what) {
        const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1000 + 4 * ++made_));
        handles[handle] = what;
        return handle;
    }
    static std::wstring Text(const SECURITY_ATTRIBUTES& attributes) {
        wchar_t* text = nullptr;
        if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
                attributes.lpSecurityDescriptor, SDDL_REVISION_1,
                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
            return {};
        }
        std::wstring result = text;
        LocalFree(text);
        return result;
    }
    int made_ = 0;
};

TEST(ChannelClaim, IsAPrivateNamespaceOfTheUsersBoundaryWhileTheProgramRuns) {
    const UserIdentity user = CurrentUser();
    ASSERT_FALSE(user.text.empty());
    PlayedClaims system;
    const std::wstring key = L"Vesperon-1-" + user.text;
    EXPECT_FALSE(ChannelClaim::Held(key, system));
    auto claim = ChannelClaim::Take(key, system);
    ASSERT_NE(claim, nullptr);
    EXPECT_TRUE(system.spaces.contains(key)) << "the namespace is named by the key";
    EXPECT_TRUE(system.mutexes.empty()) << "no name in the session's Local\\ namespace, which anybody there can take";
    for (const std::vector<BYTE>& sid : system.boundaries) EXPECT_EQ(sid, user.sid) << "bound to the user's SID";
    ASSERT_EQ(system.securities.size(), 1U);
    EXPECT_EQ(system.securities[0],
              L"O:" + user.text + L"G:" + user.text + L"D:P(A;;GA;;;" + user.text + L")")
        << "the user's alone";

    // A second start finds it made, and is not the program; a command finds it held.
    EXPECT_EQ(ChannelClaim::Take(key, system), nullptr);
    EXPECT_TRUE(ChannelClaim::Held(key, system));
    EXPECT_TRUE(system.spaces.contains(key)) << "the others' looks did not end it";
    EXPECT_EQ(system.boundariesLeft, 0) << "every boundary made was deleted";

    // Gone with the program: the next start is the program.
    claim.reset();
    EXPECT_FALSE(ChannelClaim::Held(key, system));
    EXPECT_NE(ChannelClaim::Take(key, system), nullptr);
}

TEST(ChannelClaim, ANamespaceThatCannotBeMadeIsNoClaimAndNoLocalNameInstead) {
    for (const DWORD refusal : {static_cast<DWORD>(ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_INVALID_PARAMETER)}) {
        SCOPED_TRACE(refusal);
        PlayedClaims system;
        system.refusal = refusal;
        EXPECT_EQ(ChannelClaim::Take(L"Vesperon-1-S-1-5-21-1", system), nullptr);
        EXPECT_TRUE(system.mutexes.empty());
    }
}

// Wine 8's boundaries are stubs: the session's Local\ mutex, as before.
TEST(ChannelClaim, WithoutPrivateNamespacesTheSessionsLocalMutex) {
    PlayedClaims system;
    system.namespaces = false;
    const std::wstring key = L"Vesperon-1-S-1-5-21-1";
    auto claim = ChannelClaim::Take(key, system);
    ASSERT_NE(claim, nullptr);
    EXPECT_EQ(system.mutexes[L"Local\\" + key], 1);
    EXPECT_TRUE(ChannelClaim::Held(key, system));
    EXPECT_EQ(ChannelClaim::Take(key, system), nullptr);
    claim.reset();
    EXPECT_FALSE(ChannelClaim::Held(key, system));
    EXPECT_EQ(system.mutexes[L"Local\\" + key], 0) << "every handle was closed";
}

// The real system the tests run on: Wine 8 has no private namespaces, a
// real Windows does; either way a claim made is held until it goes.
TEST(ChannelClaim, OnThisSystemAClaimIsHeldUntilItGoes) {
    const std::wstring key = L"VesperonTests-" + std::to_wstring(GetCurrentProcessId()) + L"-claim";
    EXPECT_FALSE(ChannelClaim::Held(key));
    auto claim = ChannelClaim::Take(key);
    ASSERT_NE(claim, nullptr);
    EXPECT_TRUE(ChannelClaim::Held(key));
    EXPECT_EQ(ChannelClaim::Take(key), nullptr);
    claim.reset();
    EXPECT_FALSE(ChannelClaim::Held(key));
}

} // namespace
} // namespace vesperon::win32
