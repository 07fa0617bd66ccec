// The calls the Windows table makes about a process, as the system answers.
#include "ProcessTableWin32.h"

#include <wtsapi32.h>

#include <utility>

// The session's process list at level 1 (Windows 7 and later) is in
// wtsapi32's import library but not in mingw-w64 10's header.
#ifndef WTS_PROCESS_INFO_EX
extern "C" {
// Laid out like the level-1 entry that WTSEnumerateProcessesExW fills, because the returned buffer
// is read through this type; the order and types of the fields must match it exactly.
typedef struct _WTS_PROCESS_INFO_EXW {
    DWORD SessionId;
    DWORD ProcessId;
    LPWSTR pProcessName;
    PSID pUserSid;
    DWORD NumberOfThreads;
    DWORD HandleCount;
    DWORD PagefileUsage;
    DWORD PeakPagefileUsage;
    DWORD WorkingSetSize;
    DWORD PeakWorkingSetSize;
    LARGE_INTEGER UserTime;
    LARGE_INTEGER KernelTime;
} WTS_PROCESS_INFO_EXW, *PWTS_PROCESS_INFO_EXW;
// The values count from zero in this order. WTSFreeMemoryExW is told by WTSTypeProcessInfoLevel1
// which kind of list it frees.
typedef enum _WTS_TYPE_CLASS {
    WTSTypeProcessInfoLevel0,
    WTSTypeProcessInfoLevel1,
    WTSTypeSessionInfoLevel1,
} WTS_TYPE_CLASS;
WINBOOL WINAPI WTSEnumerateProcessesExW(HANDLE hServer, DWORD* pLevel, DWORD SessionId, LPWSTR* ppProcessInfo,
                                        DWORD* pCount);
WINBOOL WINAPI WTSFreeMemoryExW(WTS_TYPE_CLASS WTSTypeClass, PVOID pMemory, ULONG NumberOfEntries);
}
#endif

namespace vesperon::process {
namespace {

// SYNCHRONIZE lets the handle be waited on until the process ends. The limited query right covers
// GetProcessTimes and OpenProcessToken.
constexpr DWORD kOpenRights = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;
constexpr DWORD kProcessesWithUsers = 1; // the list's level: WTS_PROCESS_INFO_EXW

// Copies the SID's bytes, so the result outlives the buffer it came from; a null or invalid SID
// gives an empty Sid.
Sid BytesOf(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) return {};
    const auto* bytes = static_cast<const BYTE*>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

} // namespace

HANDLE SystemWin32Processes::Open(DWORD id) {
    return OpenProcess(kOpenRights, FALSE, id);
}

Sid SystemWin32Processes::TokenUser(HANDLE process) {
    HANDLE opened = nullptr;
    // A token that cannot be opened gives an empty Sid.
    if (!OpenProcessToken(process, TOKEN_QUERY, &opened)) return {};
    DWORD size = 0;
    // This first call has no buffer and only reports the size needed. A size of zero means it
    // failed, so the result stays empty.
    GetTokenInformation(opened, ::TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    Sid user;
    if (size != 0 && GetTokenInformation(opened, ::TokenUser, buffer.data(), size, &size)) {
        user = BytesOf(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
    }
    CloseHandle(opened);
    return user;
}

std::optional<std::vector<SessionProcess>> SystemWin32Processes::SessionProcesses() {
    DWORD level = kProcessesWithUsers;
    LPWSTR info = nullptr;
    DWORD count = 0;
    if (!WTSEnumerateProcessesExW(WTS_CURRENT_SERVER_HANDLE, &level, WTS_CURRENT_SESSION, &info, &count)) {
        return std::nullopt;
    }
    const auto* listed = reinterpret_cast<const WTS_PROCESS_INFO_EXW*>(info);
    std::vector<SessionProcess> processes;
    processes.reserve(count);
    // Each entry's SID is copied before WTSFreeMemoryExW releases the list; after that, pUserSid
    // would point into freed memory.
    for (DWORD i = 0; i < count; ++i) processes.push_back({listed[i].ProcessId, BytesOf(listed[i].pUserSid)});
    WTSFreeMemoryExW(WTSTypeProcessInfoLevel1, info, count);
    return processes;
}

std::optional<std::uint64_t> SystemWin32Processes::Started(HANDLE process) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    // The creation time's two 32-bit halves are joined high half first: high 1 and low 5 give
    // 4294967301, counted in 100-nanosecond units.
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32U) | created.dwLowDateTime;
}

} // namespace vesperon::process
