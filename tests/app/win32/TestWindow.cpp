/*
 * Support for the window tests. A global gtest environment loads Wine's Tahoma fonts and writes a
 * per-program Wine registry value before any test runs. RecordingShell answers each notify-icon
 * call from the icons it holds and its refusal counters, and records every call. The pump helpers
 * drain this thread's queue, optionally waiting on a deadline. BoxCloser reads and dismisses
 * dialog windows from a timer. TestProgram builds the program with the recorders, starts it and
 * pumps its first messages.
 */
#include "TestWindow.h"

#include "Moments.h"
#include "WindowProcedure.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace vesperon::win32::testing {
namespace {

// With no window manager on the virtual display, Wine waits two seconds
// for one each time a managed window is hidden or destroyed. The tests'
// windows are left to Wine itself instead (this program's entry in the
// prefix only), which also draws their frames.
//
// The window's font is Tahoma; Wine's own (package fonts-wine) is loaded
// for this process, so the prefix needs no fonts installed.
class TestDisplay final : public ::testing::Environment {
public:
    void SetUp() override {
        // With FR_PRIVATE the fonts serve only this process; a missing file is ignored and leaves
        // the system's default font.
        for (const wchar_t* font : {L"Z:\\usr\\share\\wine\\fonts\\tahoma.ttf", L"Z:\\usr\\share\\wine\\fonts\\tahomabd.ttf"}) {
            AddFontResourceExW(font, FR_PRIVATE, nullptr);
        }
        HKEY key = nullptr;
        // If the key cannot be created, the value is skipped and the tests still run, only with
        // Wine's waits.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\win32_app_tests.exe\\X11 Driver", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
            // sizeof(L"N") counts the terminating null, which REG_SZ data is expected to include.
            RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), sizeof(L"N"));
            RegCloseKey(key);
        }
    }
};

// Registered at namespace scope so gtest calls SetUp before any test; gtest owns the environment
// from then on.
[[maybe_unused]] ::testing::Environment* const kTestDisplay = ::testing::AddGlobalTestEnvironment(new TestDisplay);

} // namespace

namespace {

int IconWidth(HICON icon) {
    ICONINFO info{};
    // A null or unreadable icon reports width 0, the same as a call without an image.
    if (icon == nullptr || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    // A monochrome icon has no colour bitmap, so its mask supplies the width.
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    // GetIconInfo hands back bitmaps the caller must delete.
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

} // namespace

bool RecordingShell::NotifyIcon(DWORD message, NOTIFYICONDATAW& data) {
    const std::pair icon{data.hWnd, data.uID};
    // Any message not handled below, such as NIM_MODIFY, succeeds only for an icon already held.
    bool answer = held.contains(icon);
    switch (message) {
    case NIM_ADD:
        // Adds() counts earlier calls only, so Adds()+1 is this add's ordinal. With
        // refusedFirstAdds 2, the first two adds are refused and the third is taken. An icon
        // already held is always refused.
        answer = !refuseAdd && Adds() + 1 > refusedFirstAdds && !held.contains(icon);
        if (answer) {
            held.insert(icon);
            // A timed-out add keeps the icon held while reporting failure, so a later modify of it
            // still succeeds.
            answer = Adds() + 1 > timedOutFirstAdds;
        }
        break;
    case NIM_DELETE:
        held.erase(icon);
        break;
    case NIM_SETVERSION:
        answer = answer && !refuseSetVersion;
        break;
    default:
        break;
    }
    // The call is recorded only after the answer is decided, which keeps Adds() above counting
    // earlier calls only.
    calls.push_back({message, data.hWnd, data.uID, data.uFlags, data.uCallbackMessage, data.hIcon != nullptr,
                     data.szTip, data.szInfo, data.szInfoTitle, data.dwInfoFlags,
                     message == NIM_SETVERSION ? data.uVersion : 0U,
                     (data.uFlags & NIF_ICON) != 0 ? IconWidth(data.hIcon) : 0, answer});
    return answer;
}

std::size_t RecordingShell::Adds() const {
    return static_cast<std::size_t>(std::ranges::count(calls, static_cast<DWORD>(NIM_ADD), &Call::message));
}

std::vector<RecordingShell::Call> RecordingShell::Balloons() const {
    std::vector<Call> balloons;
    std::ranges::copy_if(calls, std::back_inserter(balloons), [](const Call& call) { return (call.flags & NIF_INFO) != 0; });
    return balloons;
}

void SendIconEvents(HWND tray, bool version4, const std::vector<UINT>& events, UINT id) {
    for (UINT event : events) {
        if (event == kPause) {
            // Sleeping 100 ms past the double-click time makes the next event a separate click or
            // key.
            Sleep(GetDoubleClickTime() + 100);
            continue;
        }
        if (version4) {
            // The wParam pointer position is arbitrary; lParam carries the event in its low word
            // and the icon id in its high word.
            SendMessageW(tray, TrayIcon::kCallbackMessage, MAKEWPARAM(640, 1010), MAKELPARAM(event, id));
        } else {
            SendMessageW(tray, TrayIcon::kCallbackMessage, id, event);
        }
    }
}

void Pump(HWND mainWindow) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is skipped so the queue keeps draining.
        if (message.message == WM_QUIT) continue; // a closed window's; the test goes on
        ProcessMessage(mainWindow, message);
    }
}

void PumpFor(HWND mainWindow, DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        Pump(mainWindow);
        // Waits at most 5 ms for new input or timers instead of spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

bool PumpUntil(HWND mainWindow, const std::function<bool()>& done, DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!done()) {
        // `done` is checked before the deadline, so a condition already true returns true even
        // with a zero wait.
        if (GetTickCount64() >= end) return false;
        Pump(mainWindow);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    // Longer texts are cut to 511 characters.
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

bool HasStyle(HWND window, LONG_PTR style) {
    // Every bit of `style` must be set; asking for WS_CHILD|WS_VISIBLE fails if only one is set.
    return (GetWindowLongPtrW(window, GWL_STYLE) & style) == style;
}

RECT RectInParent(HWND control) {
    RECT area{};
    GetWindowRect(control, &area);
    // The RECT is read as two POINTs, mapped from screen coordinates to the parent's client area.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&area), 2);
    return area;
}

SYSTEMTIME PickerValue(HWND picker) {
    SYSTEMTIME value{};
    SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value));
    return value;
}

namespace {
constexpr wchar_t kCloserClass[] = L"VesperonTestBoxCloser";
constexpr UINT_PTR kLookTimer = 1;
} // namespace

BoxCloser::BoxCloser() {
    RegisterWindowClass(GetModuleHandleW(nullptr), kCloserClass, &WindowProcedure<BoxCloser, &BoxCloser::Handle>);
    // A message-only window gets no input and is never shown; `this` travels as its creation data.
    helper_ = CreateWindowExW(0, kCloserClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
    // Modal boxes run their own loops, which still dispatch this timer, so Look runs every 30 ms
    // while a box blocks the test.
    SetTimer(helper_, kLookTimer, 30, nullptr);
}

BoxCloser::~BoxCloser() {
    // The timer is stopped first so no Look runs while the helper is torn down.
    KillTimer(helper_, kLookTimer);
    Detach(helper_);
    DestroyWindow(helper_);
}

LRESULT BoxCloser::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        Look();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void BoxCloser::Look() {
    std::vector<HWND> boxes;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            // "#32770" is the system dialog class; boxes already hidden by an earlier look are
            // skipped.
            if (ClassOf(window) == L"#32770" && IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    for (HWND box : boxes) {
        Box seenBox;
        seenBox.caption = TextOf(box);
        GetWindowRect(box, &seenBox.bounds);
        HWND owner = GetWindow(box, GW_OWNER);
        seenBox.ownerDisabled = owner != nullptr && !IsWindowEnabled(owner);
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            const std::wstring kind = ClassOf(child);
            if (kind == L"Static") {
                // An icon static sets the flag; of the non-empty text statics, the last one seen
                // supplies the text.
                if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    seenBox.icon = seenBox.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
                } else if (!TextOf(child).empty()) {
                    seenBox.text = TextOf(child);
                }
            } else if (kind == L"Button") {
                seenBox.buttons.push_back(TextOf(child));
            }
        }
        seen.push_back(seenBox);
        // Posted rather than sent, so the box closes from its own loop after this handler returns.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        // Hide it at once so the next look does not count it twice.
        ShowWindow(box, SW_HIDE);
    }
}

// The members are built in declaration order (dialogs, power, shell, program, window), so the
// recorders exist before Program takes references to them.
TestProgram::TestProgram(IClock& clock, ITimerEngine& timers, int dpi, RecordingShell shellAtStart,
                         TrayRetry trayRetry)
    : shell(std::move(shellAtStart)),
      program(std::make_unique<Program>(GetModuleHandleW(nullptr),
                                        ProgramDependencies{.power = power, .shell = shell, .clock = &clock,
                                                        .timers = &timers, .messages = &dialogs, .errors = &dialogs,
                                                        .dpi = dpi, .trayRetry = trayRetry})),
      window(&program->Window()) {
    program->Start();
    // Handles the messages the start queued before the test looks at anything.
    Pump(Main());
}

TestProgram::~TestProgram() {
    End();
}

void TestProgram::End() {
    // Destroying the program destroys its window; clearing the window pointer keeps Main() from
    // reading it afterwards. A second call, from the destructor, resets nothing.
    program.reset();
    window = nullptr;
    Pump(nullptr);
}

void TestProgram::Click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
    Pump(Main());
}

void TestProgram::Type(std::string_view field, std::wstring_view keys) {
    HWND edit = Control(field);
    // Selecting 0 to -1 selects all the text, so the typed characters replace it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (wchar_t key : keys) SendMessageW(edit, WM_CHAR, key, 0);
    Pump(Main());
}

std::string FixedClock::ShortTimeText(Instant instant) {
    return vesperon::testing::HoursAndMinutesOf(instant);
}

// Noon of kDay plus 250 ms.
RealWindow::RealWindow() : fx(vesperon::testing::At(kDay, 12, 0, 0, 250)) {}

} // namespace vesperon::win32::testing
