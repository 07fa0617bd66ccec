#pragma once

#include "ModelInterfaces.h"

#include <windows.h>

namespace vesperon::win32 {

// The thread's execution state and the lid's notifications, as the
// system's power manager gives them: a seam so tests can record what is
// asked and send the lid's messages without the system in the way.
struct ExecutionStateApi {
    EXECUTION_STATE (*setThreadExecutionState)(EXECUTION_STATE flags) = &SetThreadExecutionState;
    HPOWERNOTIFY (*registerPowerSettingNotification)(HANDLE recipient, LPCGUID setting, DWORD flags) =
        &RegisterPowerSettingNotification;
    BOOL (*unregisterPowerSettingNotification)(HPOWERNOTIFY notification) = &UnregisterPowerSettingNotification;
};

// While armed the system may not sleep on its own: ES_SYSTEM_REQUIRED holds
// off idle sleep only (the power button and Start > Sleep still sleep, and
// the display may turn off), and ES_CONTINUOUS keeps the state until it is
// set again, which ES_CONTINUOUS alone does to let go. The user's own sleep
// wins with the lid too: on a Modern Standby laptop the hold would keep it
// running in a bag with the lid closed, so while the lid is closed the hold
// is let go, and taken again when it opens. The lid's state is asked for
// only while armed (a machine without a lid never says anything).
class ExecutionStateKeepAwake final : public IKeepAwake {
public:
    explicit ExecutionStateKeepAwake(HINSTANCE instance, ExecutionStateApi api = {});
    ~ExecutionStateKeepAwake() override;
    ExecutionStateKeepAwake(const ExecutionStateKeepAwake&) = delete;
    ExecutionStateKeepAwake& operator=(const ExecutionStateKeepAwake&) = delete;

    void HoldOffIdleSleep(std::string_view reason) override;
    void AllowIdleSleep() override;

    // The window the lid's notifications come to; none until first armed.
    HWND NotificationWindow() const noexcept { return window_; }

private:
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Asks the system for what is wanted now, when that is not what it has.
    void Apply();

    HINSTANCE instance_;
    ExecutionStateApi api_;
    HWND window_ = nullptr;
    HPOWERNOTIFY lidNotification_ = nullptr;
    bool armed_ = false;
    bool lidClosed_ = false;
    bool held_ = false; // what the system was last asked for
};

} // namespace vesperon::win32
