#include "ProcessStart.h"

namespace vesperon::win32 {

DWORD SystemProcessStarter::Start(const std::wstring& path, DWORD flags, const std::wstring& folder, HANDLE& process) {
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        return GetLastError();
    }
    CloseHandle(started.hThread);
    process = started.hProcess;
    return ERROR_SUCCESS;
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    // "C:\Vesperon.exe" is in "C:\", not in the drive's current folder "C:".
    return slash > 0 && path[slash - 1] == L':' ? path.substr(0, slash + 1) : path.substr(0, slash);
}

DWORD StartProgramProcess(IProcessStarter& starter, const std::wstring& path, HANDLE& process) {
    const std::wstring folder = FolderOf(path);
    const DWORD error = starter.Start(path, DETACHED_PROCESS | CREATE_BREAKAWAY_FROM_JOB, folder, process);
    if (error != ERROR_ACCESS_DENIED) return error;
    return starter.Start(path, DETACHED_PROCESS, folder, process);
}

} // namespace vesperon::win32
