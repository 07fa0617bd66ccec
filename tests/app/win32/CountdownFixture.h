#pragma once

// The real window with the model's timers in virtual time, for the
// warnings before the action, and a screen reader's ear for the events the
// program raises.
#include "Layout.h"
#include "Moments.h"
#include "TestWindow.h"
#include "VirtualTime.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon::win32::testing {

using vesperon::testing::VirtualTime;

// The model's clock and timers in virtual time, made before the program
// that uses them (a base of the fixture, ahead of the program).
struct InVirtualTime {
    VirtualTime time = VirtualTime::At(vesperon::testing::At(kDay, 22, 49, 0));
};

// The real window with the model's timers, the display tick among them, in
// virtual time: they run only as a test advances the clock.
class VirtualTimeWindow : public InVirtualTime, public TestProgram {
public:
    explicit VirtualTimeWindow(int dpi = layout::kDesignDpi) : TestProgram(time, time, dpi) {}

    HWND Countdown() { return window->CountdownHandle(); }
    HWND CountdownControl(std::string_view name) { return window->CountdownControlHandle(name); }
    // A delay set and activated on the window, as the user does it.
    void ArmDelay(std::wstring_view minutes, std::wstring_view seconds) {
        ChooseTrigger(1); // "Set Delay"
        Type("Edit2", minutes);
        Type("Edit3", seconds);
        Click(Control("Button1")); // "Activate"
    }
    void Advance(std::int64_t ms) {
        time.Advance(ms);
        Pump(Main());
    }
    std::wstring Status() { return window->Label("Label20")->text; }
    std::wstring TimeLeft() { return window->Label("Label23")->text; }
};

// The WinEvents of some kinds raised in this process, as a screen reader
// hears them (out of context, through the message loop), while it lives.
class WinEventListener {
public:
    struct Event {
        DWORD event;
        HWND window;
        LONG object;
        LONG child;
    };
    explicit WinEventListener(std::initializer_list<DWORD> events) {
        Current() = this;
        for (DWORD event : events) {
            hooks_.push_back(SetWinEventHook(event, event, nullptr, &WinEventListener::Heard, GetCurrentProcessId(), 0,
                                             WINEVENT_OUTOFCONTEXT));
        }
    }
    ~WinEventListener() {
        for (HWINEVENTHOOK hook : hooks_) UnhookWinEvent(hook);
        Current() = nullptr;
    }
    WinEventListener(const WinEventListener&) = delete;
    WinEventListener& operator=(const WinEventListener&) = delete;
    bool Listening() const {
        return !hooks_.empty() && std::ranges::find(hooks_, nullptr) == hooks_.end();
    }
    std::vector<Event> Of(DWORD event) const {
        std::vector<Event> of;
        for (const Event& e : heard) {
            if (e.event == event) of.push_back(e);
        }
        return of;
    }
    std::vector<Event> heard;

private:
    // An event hook's callback has no context of its own: the one listener.
    static WinEventListener*& Current() {
        static WinEventListener* current = nullptr;
        return current;
    }
    static void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
        if (Current() != nullptr) Current()->heard.push_back({event, window, object, child});
    }
    std::vector<HWINEVENTHOOK> hooks_;
};

} // namespace vesperon::win32::testing
