#include "ChannelClaim.h"

#include "ChannelPlace.h"

#include <sddl.h>

namespace vesperon::win32 {
namespace {

constexpr wchar_t kBoundaryName[] = L"Vesperon";

// Windows 7 and later; Wine 8 has no such export: looked up at run time.
using AddLabel = BOOL(WINAPI*)(HANDLE*, PSID);

class Win32Claims final : public IClaimSystem {
public:
    HANDLE CreateBoundary(const std::vector<BYTE>& userSid) override {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        // Through the generic function type, which any function pointer converts to and from.
        const auto addLabel = reinterpret_cast<AddLabel>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "AddIntegrityLabelToBoundaryDescriptor")));
        if (addLabel == nullptr || userSid.empty()) return nullptr;
        HANDLE boundary = CreateBoundaryDescriptorW(kBoundaryName, 0);
        if (boundary == nullptr) return nullptr; // Wine 8: a stub
        PSID medium = nullptr;
        const bool made = AddSIDToBoundaryDescriptor(&boundary, const_cast<BYTE*>(userSid.data())) &&
                          ConvertStringSidToSidW(L"S-1-16-8192", &medium) && addLabel(&boundary, medium);
        if (medium != nullptr) LocalFree(medium);
        if (!made) {
            DeleteBoundaryDescriptor(boundary);
            return nullptr;
        }
        return boundary;
    }
    void DeleteBoundary(HANDLE boundary) override { DeleteBoundaryDescriptor(boundary); }
    Made CreateNamespace(SECURITY_ATTRIBUTES& attributes, HANDLE boundary, const std::wstring& prefix) override {
        const HANDLE space = CreatePrivateNamespaceW(&attributes, boundary, prefix.c_str());
        return {space, space == nullptr ? GetLastError() : ERROR_SUCCESS};
    }
    Made OpenNamespace(HANDLE boundary, const std::wstring& prefix) override {
        const HANDLE space = OpenPrivateNamespaceW(boundary, prefix.c_str());
        return {space, space == nullptr ? GetLastError() : ERROR_SUCCESS};
    }
    void CloseNamespace(HANDLE space) override { ClosePrivateNamespace(space, 0); }
    Made CreateClaimMutex(SECURITY_ATTRIBUTES& attributes, const std::wstring& name) override {
        const HANDLE mutex = CreateMutexW(&attributes, FALSE, name.c_str());
        return {mutex, GetLastError()};
    }
    Made OpenClaimMutex(const std::wstring& name) override {
        const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
        return {mutex, mutex == nullptr ? GetLastError() : ERROR_SUCCESS};
    }
    void CloseClaimMutex(HANDLE mutex) override { CloseHandle(mutex); }
};

// The claim's security: owned by the user, who alone has access, with
// nothing inherited. Opening it needs little: the claim is in its being
// made.
struct UsersAlone {
    explicit UsersAlone(const UserIdentity& user) {
        const std::wstring text = L"O:" + user.text + L"G:" + user.text + L"D:P(A;;GA;;;" + user.text + L")";
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor,
                                                                  nullptr)) {
            descriptor = nullptr;
        }
        attributes.lpSecurityDescriptor = descriptor;
    }
    ~UsersAlone() {
        if (descriptor != nullptr) LocalFree(descriptor);
    }
    UsersAlone(const UsersAlone&) = delete;
    UsersAlone& operator=(const UsersAlone&) = delete;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

} // namespace

IClaimSystem& SystemClaims() {
    static Win32Claims system;
    return system;
}

std::unique_ptr<ChannelClaim> ChannelClaim::Take(const std::wstring& key, IClaimSystem& system) {
    const UserIdentity user = CurrentUser();
    if (user.text.empty()) return nullptr;
    UsersAlone security(user);
    if (security.descriptor == nullptr) return nullptr;
    if (const HANDLE boundary = system.CreateBoundary(user.sid)) {
        // Making the namespace is the claim: of two starts at once, one
        // makes it, and the other finds it there (ERROR_ALREADY_EXISTS).
        // Never the Local\ namespace instead: anybody of the session can
        // take a name there.
        const Made space = system.CreateNamespace(security.attributes, boundary, key);
        system.DeleteBoundary(boundary);
        if (space.handle == nullptr) return nullptr;
        return std::unique_ptr<ChannelClaim>(new ChannelClaim(system, space.handle, nullptr));
    }
    const Made mutex = system.CreateClaimMutex(security.attributes, L"Local\\" + key);
    if (mutex.handle == nullptr || mutex.error == ERROR_ALREADY_EXISTS) {
        if (mutex.handle != nullptr) system.CloseClaimMutex(mutex.handle);
        return nullptr;
    }
    return std::unique_ptr<ChannelClaim>(new ChannelClaim(system, nullptr, mutex.handle));
}

bool ChannelClaim::Held(const std::wstring& key, IClaimSystem& system) {
    const UserIdentity user = CurrentUser();
    if (user.text.empty()) return false;
    if (const HANDLE boundary = system.CreateBoundary(user.sid)) {
        // There while the program that made it runs.
        const Made space = system.OpenNamespace(boundary, key);
        system.DeleteBoundary(boundary);
        if (space.handle != nullptr) system.CloseNamespace(space.handle);
        return space.handle != nullptr;
    }
    const Made mutex = system.OpenClaimMutex(L"Local\\" + key);
    if (mutex.handle != nullptr) system.CloseClaimMutex(mutex.handle);
    return mutex.handle != nullptr;
}

ChannelClaim::~ChannelClaim() {
    if (mutex_ != nullptr) system_.CloseClaimMutex(mutex_);
    if (space_ != nullptr) system_.CloseNamespace(space_);
}

} // namespace vesperon::win32
