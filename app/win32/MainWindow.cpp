#include "MainWindow.h"

#include "Accessibility.h"
#include "Win32Text.h"
#include "WindowProcedure.h"

#include <commctrl.h>

#include <algorithm>

namespace vesperon::win32 {
namespace {

using layout::ControlKind;

constexpr wchar_t kFormClass[] = L"TForm2";
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kRadioGroupClass[] = L"TRadioGroup";
constexpr int kApplicationIcon = 1;

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : layout::kDesignDpi;
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, MainWindowServices services, int dpi)
    : dpi_(dpi > 0 ? dpi : ScreenDpi()), fonts_(dpi_) {
    form_ = std::make_unique<TForm2>(
        TForm2Services{services.clock, services.timers, services.messages, services.errors, *this, services.power, *this});

    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int smallSize = GetSystemMetrics(SM_CXSMICON);
    bigIcon_ = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon), IMAGE_ICON, iconSize, iconSize, LR_DEFAULTCOLOR));
    smallIcon_ = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon), IMAGE_ICON, smallSize, smallSize, LR_DEFAULTCOLOR));

    // The tray icon comes first: when the shell refuses it, start-up fails
    // before there is a window to take down.
    tray_ = std::make_unique<TrayIcon>(instance, services.shell, smallIcon_, Widen(form_->TrayIcon1.Hint()),
                                       [this] { form_->Input(form_->TrayIcon1, user::Click{}); });
    form_->TrayIcon1.SetChangedObserver([this] { tray_->SetHint(Widen(form_->TrayIcon1.Hint())); });

    RegisterWindowClass(instance, kFormClass, &WindowProcedure<MainWindow, &MainWindow::Handle>, ButtonFaceBackground());
    for (const wchar_t* container : {kPanelClass, kRadioGroupClass}) {
        RegisterWindowClass(instance, container, &WindowProcedure<MainWindow, &MainWindow::HandleContainer>,
                            ButtonFaceBackground());
    }

    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, Scale(layout::kWindow.clientWidth), Scale(layout::kWindow.clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, Widen(layout::kWindow.caption).c_str(), style,
                              Scale(layout::kWindow.left), Scale(layout::kWindow.top), frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, this);
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.For(layout::kWindow.font)), FALSE);

    const auto rows = layout::Controls();
    controls_.reserve(rows.size());
    for (const layout::ControlRow& row : rows) {
        Realised control;
        control.row = &row;
        control.model = &form_->Control(row);
        control.font = fonts_.For(row.font);
        control.visible = control.model->Visible();
        controls_.push_back(std::move(control));
    }
    // Windows stack in tab order, which is the order the dialog keys follow;
    // a frame first, so the buttons lying over it stay clickable above it.
    for (const layout::ControlRow* row : layout::InTabOrder()) CreateControl(controls_[layout::IndexOf(*row)], instance);
    for (Realised& control : controls_) {
        if (control.row->kind == ControlKind::Label) PlaceLabel(control);
    }
    for (Realised& control : controls_) {
        control.model->SetChangedObserver([this, &control] { Mirror(control); });
        if (auto* picker = dynamic_cast<TDateTimePicker*>(control.model)) {
            picker->SetAcceptor([this, &control](Moment value) { return PickerTakes(control, value); });
        }
        Mirror(control);
    }
    countdown_ = std::make_unique<CountdownWindow>(instance, *form_, window_, fonts_, dpi_,
                                                   CountdownWindow::Icons{bigIcon_, smallIcon_});
}

MainWindow::~MainWindow() {
    countdown_.reset(); // before its owner, which would take its window along
    if (window_ != nullptr) {
        Detach(window_);
        DestroyWindow(window_);
    }
    form_->TrayIcon1.SetChangedObserver({});
    tray_.reset();
    form_.reset();
    if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

int MainWindow::Scale(int designPixels) const noexcept {
    return layout::Scaled(designPixels, dpi_);
}

MainWindow::Realised* MainWindow::Of(std::string_view name) {
    const layout::ControlRow* row = layout::Find(name);
    return row == nullptr || controls_.empty() ? nullptr : &controls_[layout::IndexOf(*row)];
}

const MainWindow::Realised* MainWindow::Of(std::string_view name) const {
    const layout::ControlRow* row = layout::Find(name);
    return row == nullptr || controls_.empty() ? nullptr : &controls_[layout::IndexOf(*row)];
}

MainWindow::Realised* MainWindow::FindByHandle(HWND handle, std::size_t* item) {
    for (Realised& control : controls_) {
        if (control.handle != nullptr && control.handle == handle) return &control;
        const auto found = std::ranges::find(control.items, handle);
        if (found != control.items.end()) {
            if (item != nullptr) *item = static_cast<std::size_t>(found - control.items.begin());
            return &control;
        }
    }
    return nullptr;
}

const MainWindow::Realised* MainWindow::FindByHandle(HWND handle) const {
    return const_cast<MainWindow*>(this)->FindByHandle(handle, nullptr);
}

HWND MainWindow::ControlHandle(std::string_view name) const {
    const Realised* control = Of(name);
    return control == nullptr ? nullptr : control->handle;
}

HWND MainWindow::ItemHandle(std::string_view name, std::size_t index) const {
    const Realised* control = Of(name);
    return control == nullptr || index >= control->items.size() ? nullptr : control->items[index];
}

std::string_view MainWindow::NameOf(HWND handle) const {
    const Realised* control = FindByHandle(handle);
    return control == nullptr ? std::string_view{} : control->row->name;
}

std::optional<MainWindow::LabelView> MainWindow::Label(std::string_view name) const {
    const Realised* control = Of(name);
    if (control == nullptr || control->row->kind != ControlKind::Label) return std::nullopt;
    return LabelView{control->parent, control->bounds, control->text, control->visible};
}

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        if (window_ == nullptr) window_ = window;
        break;
    case WM_COMMAND:
        if (lParam != 0) OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == DTN_DATETIMECHANGE && !mirroring_) {
            const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
            Realised* picker = FindByHandle(header->hwndFrom, nullptr);
            if (picker != nullptr && change->dwFlags == GDT_VALID) OnPickerChanged(*picker, change->st);
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        // Labels lie beneath the controls with windows of their own. (Not
        // WS_CLIPCHILDREN: themed buttons then get no background from us.)
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            RECT area{};
            GetWindowRect(child, &area);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
            ExcludeClipRect(dc, area.left, area.top, area.right, area.bottom);
        }
        PaintSurface(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        // Themed buttons ask their parent for the background they lie on.
        if ((lParam & PRF_ERASEBKGND) != 0) FillButtonFace(window, reinterpret_cast<HDC>(wParam));
        PaintSurface(window, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_GETOBJECT: {
        if (window != window_) break;
        // The values the window paints (status, time left) are read as
        // static text named with their labels; the labels' own texts are
        // on screen beside them.
        std::vector<PaintedText> texts;
        for (const Realised& control : controls_) {
            const layout::ControlRow& row = *control.row;
            if (row.kind != ControlKind::Label || row.accessibleName.empty() || !control.visible) continue;
            texts.push_back({Widen(layout::AccessibleName(row, Narrow(control.text))), control.bounds});
        }
        if (const LRESULT answer = ClientObjectWithTexts(window, wParam, lParam, std::move(texts)); answer != 0) {
            return answer;
        }
        break;
    }
    case WM_GETFONT: {
        const Realised* control = FindByHandle(window);
        return reinterpret_cast<LRESULT>(control != nullptr ? control->font : nullptr);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return ButtonFaceColours(reinterpret_cast<HDC>(wParam));
    case WM_ACTIVATE:
        if (window != window_) break;
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window_, focus)) focusBeforeDeactivation_ = focus;
        } else if (focusBeforeDeactivation_ != nullptr && IsWindow(focusBeforeDeactivation_)) {
            SetFocus(focusBeforeDeactivation_);
            return 0;
        }
        break;
    case WM_CLOSE:
        // The title bar, Alt+F4 and Cancel alike: the model disarms before
        // the window goes (its own Close posts here again, harmlessly).
        if (window != window_) break;
        form_->Close();
        DestroyWindow(window_);
        return 0;
    case WM_ENDSESSION:
        // The session ends: nothing may fire while the system goes down.
        if (window != window_ || wParam == FALSE) break;
        form_->Close();
        return 0;
    case WM_DESTROY:
        if (window != window_) break;
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The panel and the radio group: their painting and their items' commands
// are the main window's business.
LRESULT MainWindow::HandleContainer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_GETFONT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return Handle(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void MainWindow::ShowFirst() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    HWND first = GetNextDlgTabItem(window_, nullptr, FALSE);
    if (first != nullptr) SetFocus(first);
}

bool MainWindow::IsShown() const {
    return window_ != nullptr && IsWindowVisible(window_) != FALSE;
}

void MainWindow::Show() {
    if (window_ == nullptr) return;
    ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window_);
    BringWindowToTop(window_);
}

void MainWindow::Hide() {
    if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
}

// The window goes once the event that asked for it has been handled.
void MainWindow::Close() {
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
}

void MainWindow::ShowNotice(const Notice& notice) {
    if (tray_) tray_->ShowBalloon(Widen(notice.text), notice.critical);
}

void MainWindow::WithdrawNotice() {
    if (tray_) tray_->HideBalloon();
}

void ProcessMessage(HWND mainWindow, MSG& message) {
    if (mainWindow != nullptr && IsWindow(mainWindow) && message.hwnd != nullptr) {
        // The main window, or a window of controls it owns (the countdown);
        // any other window it owns keeps its keys to itself.
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        const bool ours = root == mainWindow || (GetWindow(root, GW_OWNER) == mainWindow &&
                                                 (GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0);
        if (ours && IsDialogMessageW(root, &message)) return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace vesperon::win32
