// The main window is made in two steps: the program makes it (fonts,
// icons, window classes) before the form, which takes it as its host, and
// then binds it to the form, which realises it: the window's controls in
// tab order, the order Windows stacks them in and the dialog keys follow.
// The tray icon comes once the window is first shown (docked then, or
// later when the shell takes it).
#include "MainWindow.h"

#include "Dpi.h"
#include "Win32Text.h"
#include "WindowProcedure.h"

#include <algorithm>

namespace vesperon::win32 {
namespace {

using layout::ControlKind;

constexpr wchar_t kFormClass[] = L"TForm2";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kRadioGroupClass[] = L"TRadioGroup";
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
    : instance_(instance), shell_(shell), dpi_(dpi > 0 ? dpi : ScreenDpi()), followsMonitor_(dpi <= 0),
      trayRetry_(trayRetry), fonts_(std::make_unique<FontCache>(dpi_)), icons_(instance) {
    RegisterWindowClass(instance, kFormClass, &WindowProcedure<MainWindow, &MainWindow::Handle>, ButtonFaceBackground());
    for (const wchar_t* container : {kPanelClass, kRadioGroupClass}) {
        RegisterWindowClass(instance, container, &WindowProcedure<MainWindow, &MainWindow::HandleContainer>,
                            ButtonFaceBackground());
    }
}

MainWindow::~MainWindow() {
    Unbind();
}

void MainWindow::Bind(TForm2& form) {
    Unbind();
    form_ = &form;
    form.TrayIcon1.SetChangedObserver([this] {
        if (tray_) tray_->SetHint(Widen(form_->TrayIcon1.Hint()));
    });
    Realise();
    form.CountdownWindow.SetChangedObserver([this] { PostMessageW(window_, kMakeCountdownMessage, 0, 0); });
}

CountdownWindow& MainWindow::Countdown() const {
    if (!countdown_) {
        auto& self = const_cast<MainWindow&>(*this);
        countdown_ = std::make_unique<CountdownWindow>(instance_, *form_, window_, followsMonitor_ ? 0 : dpi_,
                                                       self.icons_);
    }
    return *countdown_;
}

void MainWindow::Realise() {
    const SIZE frame = FrameSizeAt(dpi_);
    window_ = CreateWindowExW(kFormExStyle, kFormClass, Widen(layout::kWindow.caption).c_str(), kFormStyle,
                              Scale(layout::kWindow.left), Scale(layout::kWindow.top), frame.cx, frame.cy, nullptr,
                              nullptr, instance_, this);
    FitClientArea(window_, Scale(layout::kWindow.clientWidth), Scale(layout::kWindow.clientHeight));
    const IconCache::Icons icons = icons_.For(dpi_);
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.little));
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->For(layout::kWindow.font)), FALSE);

    const auto rows = layout::Controls();
    controls_.reserve(rows.size());
    for (const layout::ControlRow& row : rows) {
        Realised control;
        control.row = &row;
        control.model = &form_->Control(row);
        control.font = fonts_->For(row.font);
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
    // Made at the system's dpi, the window may have come up on a monitor
    // of another scale (a scale changed since sign-in).
    if (followsMonitor_ && WindowDpi(window_) != dpi_) {
        Rescale(WindowDpi(window_));
        FitClientArea(window_, Scale(layout::kWindow.clientWidth), Scale(layout::kWindow.clientHeight));
    }
}

void MainWindow::Unbind() {
    if (form_ == nullptr) return;
    countdown_.reset(); // before its owner, which would take its window along
    form_->CountdownWindow.SetChangedObserver({});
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

// The window's outer size for its client area at a dpi, with that dpi's frame.
SIZE MainWindow::FrameSizeAt(int dpi) const {
    RECT frame{0, 0, layout::Scaled(layout::kWindow.clientWidth, dpi), layout::Scaled(layout::kWindow.clientHeight, dpi)};
    AdjustFrameForDpi(frame, kFormStyle, kFormExStyle, dpi);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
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
    return LabelView{control->parent, control->bounds, control->text, control->visible, control->font};
}

void MainWindow::ShowFirst() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // The tray icon once the window is drawn: adding it is a round trip to
    // the shell's notification area, which the first picture need not wait
    // for.
    tray_ = std::make_unique<TrayIcon>(instance_, shell_, icons_.For(dpi_).little, Widen(form_->TrayIcon1.Hint()),
                                       [this] { form_->Input(form_->TrayIcon1, user::Click{}); }, trayRetry_);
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
