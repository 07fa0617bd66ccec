#include "ChannelPlace.h"

#include "ProgramName.h"

#include <sddl.h>
// The system's random bytes (advapi32's RtlGenRandom), after windows.h.
#include <ntsecapi.h>

#include <array>

namespace vesperon::win32 {
namespace {

// The program's own key under the user's software, and the published
// names' key in it; the start of the channel's pipe names.
constexpr wchar_t kChannelsSubkey[] = L"Channels";
std::wstring ProgramKey() { return L"Software\\" + std::wstring(kWideProgramName); }
std::wstring ChannelsKeyPath() { return ProgramKey() + L"\\" + kChannelsSubkey; }
std::wstring PipePrefix() { return L"\\\\.\\pipe\\" + std::wstring(kWideProgramName) + L"-"; }
constexpr std::size_t kRandomBytes = 16;

DWORD SessionOfThisProcess() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return session;
}

// The volatile key of the published names, made when asked.
HKEY ChannelsKey(bool make) {
    HKEY key = nullptr;
    if (!make) {
        return RegOpenKeyExW(HKEY_CURRENT_USER, ChannelsKeyPath().c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) ==
                       ERROR_SUCCESS
                   ? key
                   : nullptr;
    }
    HKEY program = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, ProgramKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY, nullptr, &program, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    const LSTATUS made = RegCreateKeyExW(program, kChannelsSubkey, 0, nullptr, REG_OPTION_VOLATILE,
                                         KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    RegCloseKey(program);
    return made == ERROR_SUCCESS ? key : nullptr;
}

} // namespace

UserIdentity CurrentUser() {
    UserIdentity user;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool read = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!read) return user;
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

std::wstring ChannelKey() {
    return std::wstring(kWideProgramName) + L"-" + std::to_wstring(SessionOfThisProcess()) + L"-" + CurrentUser().text;
}

std::wstring ChannelSecurityText(const UserIdentity& user) {
    // P: nothing inherited from anywhere; the one entry is the user's.
    return L"O:" + user.text + L"G:" + user.text + L"D:P(A;;GRGW;;;" + user.text + L")";
}

std::uint64_t MonotonicMicroseconds() {
    LARGE_INTEGER count{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
    const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
    return ticks / perSecond * 1'000'000U + ticks % perSecond * 1'000'000U / perSecond;
}

std::wstring UnguessablePipeName() {
    std::array<unsigned char, kRandomBytes> bytes{};
    if (!RtlGenRandom(bytes.data(), static_cast<ULONG>(bytes.size()))) return {};
    constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring name = PipePrefix();
    for (const unsigned char byte : bytes) {
        name += kHex[byte >> 4];
        name += kHex[byte & 0x0FU];
    }
    return name;
}

bool IsChannelPipeName(const std::wstring& name) {
    const std::wstring prefix = PipePrefix();
    if (name.size() != prefix.size() + 2 * kRandomBytes || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
    }
    return true;
}

bool PublishPipeName(const std::wstring& key, const std::wstring& pipeName) {
    HKEY channels = ChannelsKey(true);
    if (channels == nullptr) return false;
    const auto bytes = static_cast<DWORD>((pipeName.size() + 1) * sizeof(wchar_t));
    const bool written = RegSetValueExW(channels, key.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(pipeName.c_str()), bytes) == ERROR_SUCCESS;
    RegCloseKey(channels);
    return written;
}

std::optional<std::wstring> PublishedPipeName(const std::wstring& key) {
    HKEY channels = ChannelsKey(false);
    if (channels == nullptr) return std::nullopt;
    std::array<wchar_t, 128> value{};
    DWORD bytes = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
    DWORD type = 0;
    const LSTATUS read = RegQueryValueExW(channels, key.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
    RegCloseKey(channels);
    if (read != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    std::wstring name(value.data(), bytes / sizeof(wchar_t));
    while (!name.empty() && name.back() == L'\0') name.pop_back();
    return name;
}

void WithdrawPipeName(const std::wstring& key, const std::wstring& pipeName) {
    if (PublishedPipeName(key) != pipeName) return; // a later program's by now
    HKEY channels = ChannelsKey(false);
    if (channels == nullptr) return;
    RegDeleteValueW(channels, key.c_str());
    RegCloseKey(channels);
}

} // namespace vesperon::win32
