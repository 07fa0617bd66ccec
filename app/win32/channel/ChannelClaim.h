#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The claim that makes a process the program of a channel key, which only
// the user's own processes at medium integrity or above can make: a
// private namespace named by the key (the session and the user), whose
// boundary holds the user's SID and the medium integrity label. Another
// user is outside the boundary, and lower-integrity code of the same user
// (a sandboxed browser's child) cannot make a namespace of that boundary,
// so nobody can keep the program from starting by making its claim first.
// The namespace cannot be opened once the process that made it (the
// program) has closed it or ended. A system without private namespaces
// (Wine 8) has a mutex in the session's Local\ namespace instead, as
// before.
namespace vesperon::win32 {

// A handle, or the system's error code.
struct Made {
    HANDLE handle = nullptr;
    DWORD error = ERROR_SUCCESS;
};

// The system's calls the claim is made with: a seam, so tests can play a
// system that has private namespaces, and one whose names are taken.
class IClaimSystem {
public:
    virtual ~IClaimSystem() = default;
    // A boundary of the user's SID and the medium integrity label; null
    // where the system has no private namespaces.
    virtual HANDLE CreateBoundary(const std::vector<BYTE>& userSid) = 0;
    virtual void DeleteBoundary(HANDLE boundary) = 0;
    virtual Made CreateNamespace(SECURITY_ATTRIBUTES& attributes, HANDLE boundary, const std::wstring& prefix) = 0;
    virtual Made OpenNamespace(HANDLE boundary, const std::wstring& prefix) = 0;
    virtual void CloseNamespace(HANDLE space) = 0;
    // ERROR_ALREADY_EXISTS comes with the handle of a mutex that was there.
    virtual Made CreateClaimMutex(SECURITY_ATTRIBUTES& attributes, const std::wstring& name) = 0;
    virtual Made OpenClaimMutex(const std::wstring& name) = 0;
    virtual void CloseClaimMutex(HANDLE mutex) = 0;
};

// The running system's (stateless).
IClaimSystem& SystemClaims();

class ChannelClaim {
public:
    // The claim, or nothing when another process holds it (or it cannot
    // be made).
    static std::unique_ptr<ChannelClaim> Take(const std::wstring& key, IClaimSystem& system = SystemClaims());
    // Whether a process holds the key's claim now: a published pipe name
    // means something only then (a program that ended left it behind).
    static bool Held(const std::wstring& key, IClaimSystem& system = SystemClaims());
    ~ChannelClaim();
    ChannelClaim(const ChannelClaim&) = delete;
    ChannelClaim& operator=(const ChannelClaim&) = delete;

private:
    ChannelClaim(IClaimSystem& system, HANDLE space, HANDLE mutex) : system_(system), space_(space), mutex_(mutex) {}
    IClaimSystem& system_;
    HANDLE space_; // the private namespace, or
    HANDLE mutex_; // the Local\ mutex
};

} // namespace vesperon::win32
