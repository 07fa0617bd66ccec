// The counters come from GetIfTable2 for the interfaces' bytes (the
// hardware interfaces only: no loopback, no tunnel or filter layered on
// a hardware one, which would count its bytes twice) and GetSystemTimes
// for the processors' time. The time of a reading is the unbiased
// interrupt time, which stops while the machine sleeps. A pause is a
// Sleep: Ctrl-C in the caller's console ends the process as it ends any
// console program, before anything is armed.

// GetIfTable2 and QueryUnbiasedInterruptTime come with Windows 7's headers.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0601
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include "ActivityCounters.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <string>
#include <system_error>

namespace vesperon::process {
namespace {

[[noreturn]] void Fail(DWORD error, const char* what) {
    throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

std::uint64_t NowMs() {
    ULONGLONG hundredNs = 0;
    QueryUnbiasedInterruptTime(&hundredNs);
    return hundredNs / 10'000U;
}

std::uint64_t Value(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool Counted(const MIB_IF_ROW2& row) {
    return row.Type != IF_TYPE_SOFTWARE_LOOPBACK && row.InterfaceAndOperStatusFlags.HardwareInterface &&
           !row.InterfaceAndOperStatusFlags.FilterInterface;
}

ActivityReading NetworkReading() {
    MIB_IF_TABLE2* table = nullptr;
    const DWORD failed = GetIfTable2(&table);
    if (failed != NO_ERROR) Fail(failed, "GetIfTable2");
    ActivityReading reading;
    reading.atMs = NowMs();
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        if (!Counted(row)) continue;
        // The LUID names an interface for as long as it exists, whatever it is called.
        const std::string key = std::to_string(row.InterfaceLuid.Value);
        reading.counters.push_back({key + " received", row.InOctets});
        reading.counters.push_back({key + " sent", row.OutOctets});
    }
    FreeMibTable(table);
    return reading;
}

// The kernel's time includes the idle time.
ActivityReading ProcessorReading() {
    FILETIME idle{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetSystemTimes(&idle, &kernel, &user)) Fail(GetLastError(), "GetSystemTimes");
    ActivityReading reading;
    reading.atMs = NowMs();
    const std::uint64_t idleTime = Value(idle);
    const std::uint64_t kernelTime = Value(kernel);
    const std::uint64_t busy = (kernelTime > idleTime ? kernelTime - idleTime : 0) + Value(user);
    reading.counters = {{std::string(kBusyCounter), busy}, {std::string(kIdleCounter), idleTime}};
    return reading;
}

class Win32ActivityCounters final : public IActivityCounters {
public:
    ActivityReading Read(cli::Activity activity) override {
        return activity == cli::Activity::Network ? NetworkReading() : ProcessorReading();
    }
    PauseEnd Pause(std::chrono::milliseconds period) override {
        Sleep(static_cast<DWORD>(period.count()));
        return {};
    }
};

} // namespace

std::unique_ptr<IActivityCounters> NativeActivityCounters() {
    return std::make_unique<Win32ActivityCounters>();
}

} // namespace vesperon::process
