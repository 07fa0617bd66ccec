#pragma once

#include <windows.h>

#include <string>

namespace vesperon::win32 {

// CreateProcessW as the program's start uses it: the executable, no
// arguments, the creation flags and the current folder; 0 and the
// process's handle, or the system's error code.
class IProcessStarter {
public:
    virtual ~IProcessStarter() = default;
    virtual DWORD Start(const std::wstring& path, DWORD flags, const std::wstring& folder, HANDLE& process) = 0;
};

class SystemProcessStarter final : public IProcessStarter {
public:
    DWORD Start(const std::wstring& path, DWORD flags, const std::wstring& folder, HANDLE& process) override;
};

// The folder an executable's path names.
std::wstring FolderOf(const std::wstring& path);

// Starts the program that a command needs (this exe at `path`, without
// arguments) so that it lets go of where the command was started: no
// console, none of the command's handles, its own executable's folder as
// its current one (the caller's could not be ejected or deleted for
// hours), and out of the caller's job, so whoever waits for the job
// (PowerShell's Start-Process -Wait, Task Scheduler) waits for the command
// alone. A job that does not allow that refuses the flag
// (ERROR_ACCESS_DENIED): the program is started in the job then.
DWORD StartProgramProcess(IProcessStarter& starter, const std::wstring& path, HANDLE& process);

} // namespace vesperon::win32
