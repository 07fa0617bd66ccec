#include "Win32TimerEngine.h"

#include "TimerPeriod.h"
#include "WindowProcedure.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vesperon::win32 {

namespace {

constexpr wchar_t kTimerWindowClass[] = L"VesperonTimers";
constexpr ULONGLONG kUsPerMs = 1'000;

// Microseconds of the clock as the period rule takes them.
std::chrono::microseconds OnClock(ULONGLONG us) {
    return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(us));
}

} // namespace

ULONGLONG SleepCountingTimeUs() {
    // The precise interrupt time, from Windows 10 on. Where it is missing
    // (older systems, and Wine, where the host's clock decides anyway) the
    // performance counter: precise too, which matters more here than sleep,
    // since the resume broadcast has every deadline checked again.
    using Query = VOID(WINAPI*)(PULONGLONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "QueryInterruptTimePrecise")));
    if (query != nullptr) {
        ULONGLONG hundredNs = 0;
        query(&hundredNs);
        return hundredNs / 10;
    }
    LARGE_INTEGER counter{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    const auto ticks = static_cast<ULONGLONG>(counter.QuadPart);
    const auto perSecond = static_cast<ULONGLONG>(frequency.QuadPart);
    return ticks / perSecond * 1'000'000 + ticks % perSecond * 1'000'000 / perSecond;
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
    // A hidden top-level window: a message-only one misses the resume
    // broadcast.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTimerWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance, this);
}

Win32TimerEngine::~Win32TimerEngine() {
    for (const auto& [id, running] : timers_) api_.killTimer(window_, static_cast<UINT_PTR>(id));
    Detach(window_);
    DestroyWindow(window_);
}

ITimerEngine::TimerId Win32TimerEngine::StartTimer(Interval period, Interval firstIn, std::function<void()> onTick) {
    if (window_ == nullptr) return kNoTimer;
    const TimerId id = nextId_;
    // A timer picking up its phase counts its period as begun earlier.
    const ULONGLONG now = api_.now();
    const ULONGLONG begun = static_cast<ULONGLONG>(period - firstIn) * kUsPerMs;
    Running running{period, now > begun ? now - begun : 0, std::move(onTick)};
    if (!Schedule(id, running, now)) return kNoTimer;
    ++nextId_;
    timers_.emplace(id, std::move(running));
    return id;
}

void Win32TimerEngine::Stop(TimerId timer) {
    if (timers_.erase(timer) > 0) api_.killTimer(window_, static_cast<UINT_PTR>(timer));
}

std::uint64_t Win32TimerEngine::Elapsed(TimerId timer) const {
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return 0;
    const ULONGLONG now = api_.now();
    return now > found->second.start ? (now - found->second.start) / kUsPerMs : 0;
}

std::uint64_t Win32TimerEngine::ClockMs() const {
    return api_.now() / kUsPerMs;
}

bool Win32TimerEngine::Schedule(TimerId timer, const Running& running, ULONGLONG now) {
    const ULONGLONG end = running.start + running.period * kUsPerMs;
    // Whole milliseconds, rounded up: a tick must not come before its time.
    const ULONGLONG left = end > now ? (end - now + kUsPerMs - 1) / kUsPerMs : 1;
    // The first of the fewest near-equal segments the rest of the period
    // takes: the waits stay even however the period was entered.
    const Interval wait = PeriodSegments(static_cast<Interval>(std::min<ULONGLONG>(left, 0xFFFF'FFFF)),
                                         longestSegment_)
                              .front();
    return api_.setTimer(window_, static_cast<UINT_PTR>(timer), std::max<Interval>(wait, USER_TIMER_MINIMUM),
                         nullptr) != 0;
}

void Win32TimerEngine::Check(TimerId timer) {
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return;
    Running& running = found->second;
    const ULONGLONG now = api_.now();
    const PeriodCheck checked =
        CheckPeriod(OnClock(running.start), std::chrono::milliseconds(running.period), OnClock(now));
    // Whole microseconds: the rule only adds periods of whole milliseconds.
    running.start =
        static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::microseconds>(checked.start).count());
    if (!Schedule(timer, running, now)) {
        // No timer for the next segment: the timer ends here.
        timers_.erase(found);
        return;
    }
    if (!checked.due) return;
    // The handler may stop or restart this very timer: call a copy.
    const std::function<void()> onTick = running.onTick;
    if (onTick) onTick();
}

LRESULT Win32TimerEngine::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        Check(static_cast<TimerId>(wParam));
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) {
            std::vector<TimerId> running;
            for (const auto& [id, timer] : timers_) running.push_back(id);
            for (const TimerId id : running) Check(id);
        }
        return TRUE;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace vesperon::win32
