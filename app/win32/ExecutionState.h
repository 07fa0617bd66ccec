#pragma once

#include "ModelInterfaces.h"
#include "WakeTimer.h"

#include <windows.h>

#include <optional>
#include <string_view>

namespace vesperon::win32 {

using PowerCreateRequestFunction = HANDLE(WINAPI*)(PREASON_CONTEXT);
using PowerRequestFunction = BOOL(WINAPI*)(HANDLE, POWER_REQUEST_TYPE);

// The power request functions of this system (Windows 7 and later), looked
// up in kernel32 so that one exe serves every system; null where missing.
PowerCreateRequestFunction SystemPowerCreateRequest();
PowerRequestFunction SystemPowerRequestFunction(const char* name);

// The power manager's requests, the thread's execution state and the lid's
// notifications, as the system gives them: a seam so tests can record what
// is asked and send the lid's messages without the system in the way.
struct ExecutionStateApi {
    EXECUTION_STATE (*setThreadExecutionState)(EXECUTION_STATE flags) = &SetThreadExecutionState;
    HPOWERNOTIFY (*registerPowerSettingNotification)(HANDLE recipient, LPCGUID setting, DWORD flags) =
        &RegisterPowerSettingNotification;
    BOOL (*unregisterPowerSettingNotification)(HPOWERNOTIFY notification) = &UnregisterPowerSettingNotification;
    PowerCreateRequestFunction powerCreateRequest = SystemPowerCreateRequest();
    PowerRequestFunction powerSetRequest = SystemPowerRequestFunction("PowerSetRequest");
    PowerRequestFunction powerClearRequest = SystemPowerRequestFunction("PowerClearRequest");
    BOOL(WINAPI* closeHandle)(HANDLE) = &CloseHandle;
};

// While armed the system may not sleep on its own. The hold is a power
// request (PowerRequestSystemRequired) whose reason says what comes when,
// "Vesperon: Shutdown at 23:00", so that `powercfg /requests` names it; when
// that changes a new request is set before the old one is cleared, so the
// hold never lapses. Where the system has no power requests, or refuses
// one, the hold is the thread's execution state instead (ES_SYSTEM_REQUIRED
// with ES_CONTINUOUS, which ES_CONTINUOUS alone lets go), which the system
// lists only by the program's path. Either holds off idle sleep only: the
// power button and Start > Sleep still sleep, and the display may turn off.
// The user's own sleep wins with the lid too: on a Modern Standby laptop the
// hold would keep it running in a bag with the lid closed, so while the lid
// is closed the hold is let go, and taken again when it opens. The lid's
// state is asked for only while armed (a machine without a lid never says
// anything). The wake for the moment is a WakeTimer's, whatever the lid: a
// computer asleep in a bag wakes for the action the user chose.
class ExecutionStateKeepAwake final : public IKeepAwake {
public:
    explicit ExecutionStateKeepAwake(HINSTANCE instance, ExecutionStateApi api = {}, WakeTimerApi wake = {});
    ~ExecutionStateKeepAwake() override;
    ExecutionStateKeepAwake(const ExecutionStateKeepAwake&) = delete;
    ExecutionStateKeepAwake& operator=(const ExecutionStateKeepAwake&) = delete;

    void HoldOffIdleSleep(std::string_view reason) override;
    void RenewHold(std::string_view reason) override;
    void AllowIdleSleep() override;
    void WakeAt(std::optional<Instant> when) override { wake_.WakeAt(when); }

    // The window the lid's notifications come to; none until first armed.
    HWND NotificationWindow() const noexcept { return window_; }
    bool WakeSet() const noexcept { return wake_.Set(); }

private:
    enum class Hold { None, PowerRequest, ExecutionState };

    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Asks the system for what is wanted now, when that is not what it has.
    void Apply();
    // A power request naming the reason, not yet set; null where the system
    // has none or refuses it.
    HANDLE CreateRequest(std::string_view reason);
    // Holds by the request where it can be set, else by the execution state.
    Hold Take(HANDLE request);
    void Release(Hold hold, HANDLE request);
    void Close(HANDLE request);

    HINSTANCE instance_;
    ExecutionStateApi api_;
    WakeTimer wake_;
    HWND window_ = nullptr;
    HPOWERNOTIFY lidNotification_ = nullptr;
    HANDLE request_ = nullptr; // while armed, the request for the reason; null where none
    bool armed_ = false;
    bool lidClosed_ = false;
    Hold held_ = Hold::None; // what the system was last asked for
};

} // namespace vesperon::win32
