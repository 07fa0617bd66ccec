#include "ExecutionState.h"

#include "ProgramName.h"
#include "Win32Text.h"
#include "WindowProcedure.h"

#include <string>

namespace vesperon::win32 {
namespace {

constexpr wchar_t kPowerWindowClass[] = L"VesperonPowerNotices";
// GUID_LIDSWITCH_STATE_CHANGE: its data is a DWORD, 0 closed, 1 open.
constexpr GUID kLidSwitchStateChange{0xBA3E0F4D, 0xB817, 0x4094, {0xA2, 0xD1, 0xD5, 0x63, 0x79, 0xE6, 0xA0, 0xF3}};

void* Kernel32Procedure(const char* name) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? reinterpret_cast<void*>(GetProcAddress(kernel, name)) : nullptr;
}

} // namespace

PowerCreateRequestFunction SystemPowerCreateRequest() {
    return reinterpret_cast<PowerCreateRequestFunction>(Kernel32Procedure("PowerCreateRequest"));
}

PowerRequestFunction SystemPowerRequestFunction(const char* name) {
    return reinterpret_cast<PowerRequestFunction>(Kernel32Procedure(name));
}

ExecutionStateKeepAwake::ExecutionStateKeepAwake(HINSTANCE instance, ExecutionStateApi api, WakeTimerApi wake)
    : instance_(instance), api_(api), wake_(wake) {}

ExecutionStateKeepAwake::~ExecutionStateKeepAwake() {
    if (lidNotification_ != nullptr) api_.unregisterPowerSettingNotification(lidNotification_);
    Close(request_); // a request ends with its handle
    Detach(window_);
    if (window_ != nullptr) DestroyWindow(window_);
}

void ExecutionStateKeepAwake::HoldOffIdleSleep(std::string_view reason) {
    if (armed_) {
        RenewHold(reason);
        return;
    }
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
    request_ = CreateRequest(reason);
    Apply();
}

void ExecutionStateKeepAwake::RenewHold(std::string_view reason) {
    if (!armed_) {
        HoldOffIdleSleep(reason);
        return;
    }
    const HANDLE old = request_;
    const Hold oldHeld = held_;
    request_ = CreateRequest(reason);
    if (held_ != Hold::None) {
        // The new hold first, then the old one let go: never none between.
        // An execution state already held needs nothing new.
        if (request_ != nullptr || held_ != Hold::ExecutionState) held_ = Take(request_);
        if (oldHeld == Hold::PowerRequest || held_ != oldHeld) Release(oldHeld, old);
    }
    Close(old);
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
    Close(request_);
    request_ = nullptr;
}

void ExecutionStateKeepAwake::Apply() {
    const bool wanted = armed_ && !lidClosed_;
    if (wanted == (held_ != Hold::None)) return;
    if (wanted) {
        held_ = Take(request_);
    } else {
        Release(held_, request_);
        held_ = Hold::None;
    }
}

HANDLE ExecutionStateKeepAwake::CreateRequest(std::string_view reason) {
    if (api_.powerCreateRequest == nullptr || api_.powerSetRequest == nullptr || api_.powerClearRequest == nullptr) {
        return nullptr;
    }
    // The system keeps its own copy of the text.
    std::wstring text = Widen(std::string(kProgramName) + ": " + std::string(reason));
    REASON_CONTEXT context{};
    context.Version = POWER_REQUEST_CONTEXT_VERSION;
    context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    context.Reason.SimpleReasonString = text.data();
    const HANDLE request = api_.powerCreateRequest(&context);
    return request == INVALID_HANDLE_VALUE ? nullptr : request;
}

ExecutionStateKeepAwake::Hold ExecutionStateKeepAwake::Take(HANDLE request) {
    if (request != nullptr && api_.powerSetRequest(request, PowerRequestSystemRequired) != FALSE) {
        return Hold::PowerRequest;
    }
    api_.setThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    return Hold::ExecutionState;
}

void ExecutionStateKeepAwake::Release(Hold hold, HANDLE request) {
    if (hold == Hold::PowerRequest) api_.powerClearRequest(request, PowerRequestSystemRequired);
    if (hold == Hold::ExecutionState) api_.setThreadExecutionState(ES_CONTINUOUS);
}

void ExecutionStateKeepAwake::Close(HANDLE request) {
    if (request != nullptr) api_.closeHandle(request);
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
