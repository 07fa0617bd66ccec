#pragma once

#include "ProcessTable.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The Windows table asks the system about a process through these calls,
// so a test can answer for the system: whose a process is, when it
// started, whether this user may open it.
namespace vesperon::process {

using Sid = std::vector<BYTE>; // a security identifier's bytes

struct SessionProcess {
    DWORD id = 0;
    Sid user; // empty where the system does not name it
};

class IWin32Processes {
public:
    virtual ~IWin32Processes() = default;
    // OpenProcess for SYNCHRONIZE and PROCESS_QUERY_LIMITED_INFORMATION: a
    // handle, or null with the last error set.
    virtual HANDLE Open(DWORD id) = 0;
    // The user its token stands for; empty when the token cannot be opened.
    virtual Sid TokenUser(HANDLE process) = 0;
    // Every process of this session with the user it runs as, read without
    // opening any (WTSEnumerateProcessesExW); none where the system cannot
    // list them.
    virtual std::optional<std::vector<SessionProcess>> SessionProcesses() = 0;
    // Its creation time (GetProcessTimes); none, with the last error set,
    // when it cannot be read.
    virtual std::optional<std::uint64_t> Started(HANDLE process) = 0;
};

// The system's own calls.
class SystemWin32Processes : public IWin32Processes {
public:
    HANDLE Open(DWORD id) override;
    Sid TokenUser(HANDLE process) override;
    std::optional<std::vector<SessionProcess>> SessionProcesses() override;
    std::optional<std::uint64_t> Started(HANDLE process) override;
};

// A table that asks `system`, which must outlive it.
std::unique_ptr<IProcessTable> Win32ProcessTable(IWin32Processes& system);

} // namespace vesperon::process
