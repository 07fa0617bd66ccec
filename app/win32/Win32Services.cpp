#include "Win32Services.h"

#include "CivilTime.h"
#include "Win32Text.h"
#include "WindowProcedure.h"

#include <utility>

namespace vesperon::win32 {
namespace {

constexpr wchar_t kTimerWindowClass[] = L"VesperonTimers";

} // namespace

Moment Win32Clock::Now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return MomentOf(now);
}

std::vector<Interval> PeriodSegments(Interval period, Interval longestSegment) {
    const std::uint64_t whole = period;
    const std::uint64_t longest = longestSegment == 0 ? 1 : longestSegment;
    const std::uint64_t count = (whole + longest - 1) / longest;
    if (count <= 1) return {period};
    std::vector<Interval> segments;
    std::uint64_t left = whole;
    for (std::uint64_t i = count; i > 0; --i) {
        const std::uint64_t piece = (left + i - 1) / i;
        segments.push_back(static_cast<Interval>(piece));
        left -= piece;
    }
    return segments;
}

Win32TimerEngine::Win32TimerEngine(HINSTANCE instance, Interval longestSegment, Api api)
    : longestSegment_(longestSegment), api_(api) {
    RegisterWindowClass(instance, kTimerWindowClass, &WindowProcedure<Win32TimerEngine, &Win32TimerEngine::Handle>);
    window_ = CreateWindowExW(0, kTimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
}

Win32TimerEngine::~Win32TimerEngine() {
    for (const auto& [id, running] : timers_) api_.killTimer(window_, static_cast<UINT_PTR>(id));
    Detach(window_);
    DestroyWindow(window_);
}

ITimerEngine::TimerId Win32TimerEngine::Start(Interval period, std::function<void()> onTick) {
    if (window_ == nullptr) return kNoTimer;
    const TimerId id = nextId_;
    Running running{PeriodSegments(period, longestSegment_), 0, std::move(onTick)};
    if (api_.setTimer(window_, static_cast<UINT_PTR>(id), running.segments.front(), nullptr) == 0) return kNoTimer;
    ++nextId_;
    timers_.emplace(id, std::move(running));
    return id;
}

void Win32TimerEngine::Stop(TimerId timer) {
    if (timers_.erase(timer) > 0) api_.killTimer(window_, static_cast<UINT_PTR>(timer));
}

void Win32TimerEngine::Elapsed(TimerId timer) {
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return;
    Running& running = found->second;
    const Interval waited = running.segments[running.next];
    running.next = (running.next + 1) % running.segments.size();
    const Interval following = running.segments[running.next];
    if (following != waited) api_.setTimer(window_, static_cast<UINT_PTR>(timer), following, nullptr);
    if (running.next != 0) return; // the period goes on in its next segment
    // The handler may stop or restart this very timer: call a copy.
    const std::function<void()> onTick = running.onTick;
    if (onTick) onTick();
}

LRESULT Win32TimerEngine::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        Elapsed(static_cast<TimerId>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Dialogs::ShowMessage(std::string_view text) {
    // A message box with no owner window position is centred on the screen.
    MessageBoxW(owner_, Widen(text).c_str(), kApplicationTitle, MB_OK);
}

void Win32Dialogs::ShowError(std::string_view text) {
    MessageBoxW(owner_, Widen(text).c_str(), kApplicationTitle, MB_OK | MB_ICONERROR);
}

} // namespace vesperon::win32
