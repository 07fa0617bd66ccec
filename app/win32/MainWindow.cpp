// The main window is made in two steps: the program makes it (fonts,
// icons, window classes) before the form, which takes it as its host, and
// then binds it to the form, which realises it: the tray icon first
// (docked now, or later when the shell takes it), then the window's
// controls in tab order, the order Windows stacks them in and the dialog
// keys follow.
#include "MainWindow.h"

#include "Win32Text.h"
#include "WindowProcedure.h"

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

HICON ApplicationIcon(HINSTANCE instance, int size) {
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

// The realised control of a row, found by name, for the const and the
// other member functions alike.
template <typename Controls>
auto Named(Controls& controls, std::string_view name) -> decltype(&controls.front()) {
    const layout::ControlRow* row = layout::Find(name);
    return row == nullptr || controls.empty() ? nullptr : &controls[layout::IndexOf(*row)];
}

// The realised control of a native one (a radio group's item gives the
// group, and the item's index).
template <typename Controls>
auto Holding(Controls& controls, HWND handle, std::size_t* item) -> decltype(&controls.front()) {
    for (auto& control : controls) {
        if (control.handle != nullptr && control.handle == handle) return &control;
        const auto found = std::ranges::find(control.items, handle);
        if (found != control.items.end()) {
            if (item != nullptr) *item = static_cast<std::size_t>(found - control.items.begin());
            return &control;
        }
    }
    return nullptr;
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, IShellNotify& shell, int dpi, TrayRetry trayRetry)
    : instance_(instance), shell_(shell), dpi_(dpi > 0 ? dpi : ScreenDpi()), trayRetry_(trayRetry), fonts_(dpi_),
      bigIcon_(ApplicationIcon(instance, GetSystemMetrics(SM_CXICON))),
      smallIcon_(ApplicationIcon(instance, GetSystemMetrics(SM_CXSMICON))) {
    RegisterWindowClass(instance, kFormClass, &WindowProcedure<MainWindow, &MainWindow::Handle>, ButtonFaceBackground());
    for (const wchar_t* container : {kPanelClass, kRadioGroupClass}) {
        RegisterWindowClass(instance, container, &WindowProcedure<MainWindow, &MainWindow::HandleContainer>,
                            ButtonFaceBackground());
    }
}

MainWindow::~MainWindow() {
    Unbind();
    if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

void MainWindow::Bind(TForm2& form) {
    Unbind();
    tray_ = std::make_unique<TrayIcon>(instance_, shell_, smallIcon_, Widen(form.TrayIcon1.Hint()),
                                       [this] { form_->Input(form_->TrayIcon1, user::Click{}); }, trayRetry_);
    form_ = &form;
    form.TrayIcon1.SetChangedObserver([this] { tray_->SetHint(Widen(form_->TrayIcon1.Hint())); });
    Realise();
    countdown_ = std::make_unique<CountdownWindow>(instance_, form, window_, fonts_, dpi_,
                                                   CountdownWindow::Icons{bigIcon_, smallIcon_});
}

void MainWindow::Realise() {
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, Scale(layout::kWindow.clientWidth), Scale(layout::kWindow.clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, Widen(layout::kWindow.caption).c_str(), style,
                              Scale(layout::kWindow.left), Scale(layout::kWindow.top), frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance_, this);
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
    // In tab order: a frame before the buttons lying over it, which so stay
    // clickable above it.
    for (const layout::ControlRow* row : layout::InTabOrder()) CreateControl(controls_[layout::IndexOf(*row)]);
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
}

void MainWindow::Unbind() {
    if (form_ == nullptr) return;
    countdown_.reset(); // before its owner, which would take its window along
    if (window_ != nullptr) {
        Detach(window_);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    for (Realised& control : controls_) {
        control.model->SetChangedObserver({});
        if (auto* picker = dynamic_cast<TDateTimePicker*>(control.model)) picker->SetAcceptor({});
    }
    controls_.clear();
    form_->TrayIcon1.SetChangedObserver({});
    tray_.reset();
    form_ = nullptr;
}

int MainWindow::Scale(int designPixels) const noexcept {
    return layout::Scaled(designPixels, dpi_);
}

MainWindow::Realised* MainWindow::Of(std::string_view name) {
    return Named(controls_, name);
}

const MainWindow::Realised* MainWindow::Of(std::string_view name) const {
    return Named(controls_, name);
}

MainWindow::Realised* MainWindow::FindByHandle(HWND handle, std::size_t* item) {
    return Holding(controls_, handle, item);
}

const MainWindow::Realised* MainWindow::FindByHandle(HWND handle) const {
    return Holding(controls_, handle, nullptr);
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

} // namespace vesperon::win32
