#include "ExecutionState.h"

#include "WindowProcedure.h"

namespace vesperon::win32 {
namespace {

constexpr wchar_t kPowerWindowClass[] = L"VesperonPowerNotices";
// GUID_LIDSWITCH_STATE_CHANGE: its data is a DWORD, 0 closed, 1 open.
constexpr GUID kLidSwitchStateChange{0xBA3E0F4D, 0xB817, 0x4094, {0xA2, 0xD1, 0xD5, 0x63, 0x79, 0xE6, 0xA0, 0xF3}};

} // namespace

ExecutionStateKeepAwake::ExecutionStateKeepAwake(HINSTANCE instance, ExecutionStateApi api)
    : instance_(instance), api_(api) {}

ExecutionStateKeepAwake::~ExecutionStateKeepAwake() {
    if (lidNotification_ != nullptr) api_.unregisterPowerSettingNotification(lidNotification_);
    Detach(window_);
    if (window_ != nullptr) DestroyWindow(window_);
}

void ExecutionStateKeepAwake::HoldOffIdleSleep(std::string_view) {
    armed_ = true;
    if (window_ == nullptr) {
        RegisterWindowClass(instance_, kPowerWindowClass,
                            &WindowProcedure<ExecutionStateKeepAwake, &ExecutionStateKeepAwake::Handle>);
        // A hidden top-level window, as the timers' is.
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kPowerWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  instance_, this);
    }
    // The system answers at once with the lid's state, and with each change.
    if (lidNotification_ == nullptr && window_ != nullptr) {
        lidNotification_ = api_.registerPowerSettingNotification(window_, &kLidSwitchStateChange,
                                                                  DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    Apply();
}

void ExecutionStateKeepAwake::AllowIdleSleep() {
    armed_ = false;
    if (lidNotification_ != nullptr) {
        api_.unregisterPowerSettingNotification(lidNotification_);
        lidNotification_ = nullptr;
    }
    // Not being told of the lid any more, the program forgets it: the next
    // arming hears its state anew.
    lidClosed_ = false;
    Apply();
}

void ExecutionStateKeepAwake::Apply() {
    const bool wanted = armed_ && !lidClosed_;
    if (wanted == held_) return;
    held_ = wanted;
    api_.setThreadExecutionState(wanted ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

LRESULT ExecutionStateKeepAwake::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_POWERBROADCAST && wParam == PBT_POWERSETTINGCHANGE && lParam != 0) {
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
        if (IsEqualGUID(setting->PowerSetting, kLidSwitchStateChange) && setting->DataLength >= sizeof(DWORD)) {
            DWORD open = 0;
            CopyMemory(&open, setting->Data, sizeof open);
            lidClosed_ = armed_ && open == 0;
            Apply();
        }
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vesperon::win32
