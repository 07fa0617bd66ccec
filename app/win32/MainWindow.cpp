#include "MainWindow.h"

#include "CivilTime.h"
#include "Error.h"
#include "Win32Services.h"
#include "Win32Text.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vesperon::win32 {
namespace {

using layout::ControlKind;

constexpr wchar_t kFormClass[] = L"TForm2";
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kRadioGroupClass[] = L"TRadioGroup";
constexpr int kFirstControlId = 100; // clear of IDOK and IDCANCEL, which the dialog keys send
constexpr UINT_PTR kEdit1Subclass = 1;
constexpr int kApplicationIcon = 1;
constexpr char kPickerRefused[] = "Failed to set calendar date or time";

TControl* ModelOf(TForm2& f, std::string_view name) {
    const std::array<std::pair<std::string_view, TControl*>, 35> all{{
        {"Label1", &f.Label1},       {"Label2", &f.Label2},           {"Label3", &f.Label3},
        {"Label4", &f.Label4},       {"Label5", &f.Label5},           {"Label6", &f.Label6},
        {"Label7", &f.Label7},       {"Label8", &f.Label8},           {"Label22", &f.Label22},
        {"Label23", &f.Label23},     {"Label19", &f.Label19},         {"Label20", &f.Label20},
        {"Label25", &f.Label25},     {"RadioGroup1", &f.RadioGroup1}, {"RadioButton1", &f.RadioButton1},
        {"RadioButton2", &f.RadioButton2}, {"RadioGroup2", &f.RadioGroup2},
        {"DateTimePicker1", &f.DateTimePicker1}, {"Edit1", &f.Edit1}, {"Edit2", &f.Edit2},
        {"Edit3", &f.Edit3},         {"Panel1", &f.Panel1},           {"Label9", &f.Label9},
        {"Label10", &f.Label10},     {"Label11", &f.Label11},         {"Label12", &f.Label12},
        {"Label13", &f.Label13},     {"Label14", &f.Label14},         {"Label15", &f.Label15},
        {"Label16", &f.Label16},     {"Label17", &f.Label17},         {"Label18", &f.Label18},
        {"Button1", &f.Button1},     {"Button2", &f.Button2},         {"DateTimePicker2", &f.DateTimePicker2},
    }};
    const auto found = std::ranges::find(all, name, &std::pair<std::string_view, TControl*>::first);
    if (found == all.end()) throw Error("The window has no control " + std::string(name));
    return found->second;
}

bool SameFont(const layout::Font& a, const layout::Font& b) {
    return a.family == b.family && a.heightPx == b.heightPx && a.ansiCharset == b.ansiCharset &&
           a.style.bold == b.style.bold && a.style.italic == b.style.italic;
}

SYSTEMTIME SystemTimeOf(Moment moment) {
    const CivilTime civil = CivilOf(moment);
    SYSTEMTIME value{};
    value.wYear = static_cast<WORD>(civil.year);
    value.wMonth = static_cast<WORD>(civil.month);
    value.wDayOfWeek = static_cast<WORD>(DayOfWeek(civil));
    value.wDay = static_cast<WORD>(civil.day);
    value.wHour = static_cast<WORD>(civil.hour);
    value.wMinute = static_cast<WORD>(civil.minute);
    value.wSecond = static_cast<WORD>(civil.second);
    value.wMilliseconds = static_cast<WORD>(civil.millisecond);
    return value;
}

Moment MomentOfSystemTime(const SYSTEMTIME& value) {
    return MomentOf({value.wYear, value.wMonth, value.wDay, value.wHour, value.wMinute, value.wSecond,
                     value.wMilliseconds});
}

void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, UINT style) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass); // already registered by an earlier window: fine
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : layout::kDesignDpi;
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, MainWindowServices services, int dpi)
    : dpi_(dpi > 0 ? dpi : ScreenDpi()) {
    form_ = std::make_unique<TForm2>(
        TForm2Services{services.clock, services.timers, services.messages, services.errors, *this, services.power});

    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int smallSize = GetSystemMetrics(SM_CXSMICON);
    bigIcon_ = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon), IMAGE_ICON, iconSize, iconSize, LR_DEFAULTCOLOR));
    smallIcon_ = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon), IMAGE_ICON, smallSize, smallSize, LR_DEFAULTCOLOR));

    // The tray icon comes first: when the shell refuses it, start-up fails
    // before there is a window to take down.
    tray_ = std::make_unique<TrayIcon>(instance, services.shell, smallIcon_, Widen(form_->TrayIcon1.Hint()), [this] {
        form_->DispatchEvent([this] { form_->TrayIcon1Click(form_->TrayIcon1); });
    });

    RegisterWindowClass(instance, kFormClass, &MainWindow::WindowProc, 0);
    RegisterWindowClass(instance, kPanelClass, &MainWindow::ContainerProc, 0);
    RegisterWindowClass(instance, kRadioGroupClass, &MainWindow::ContainerProc, 0);

    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, Scale(layout::kWindow.clientWidth), Scale(layout::kWindow.clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, Widen(layout::kWindow.caption).c_str(), style,
                              Scale(layout::kWindow.left), Scale(layout::kWindow.top), frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, this);
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(layout::kWindow.font)), FALSE);

    const auto rows = layout::Controls();
    controls_.reserve(rows.size());
    for (const layout::ControlRow& row : rows) {
        Realised control;
        control.row = &row;
        control.model = ModelOf(*form_, row.name);
        control.font = FontFor(row.font);
        control.visible = control.model->Visible();
        controls_.push_back(std::move(control));
    }
    // Windows stack in tab order, which is the order the dialog keys follow;
    // a frame first, so the buttons lying over it stay clickable above it.
    std::vector<Realised*> windowed;
    for (Realised& control : controls_) {
        if (control.row->kind != ControlKind::Label) windowed.push_back(&control);
    }
    std::ranges::stable_sort(windowed, {}, [](const Realised* c) { return c->row->tabOrder; });
    for (Realised* control : windowed) CreateControl(*control, instance);
    for (Realised& control : controls_) {
        if (control.row->kind == ControlKind::Label) PlaceLabel(control);
    }
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Bind(i);
        Mirror(controls_[i]);
    }
}

MainWindow::~MainWindow() {
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    tray_.reset();
    form_.reset();
    for (const auto& [font, handle] : fonts_) DeleteObject(handle);
    if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

int MainWindow::Scale(int designPixels) const noexcept {
    return MulDiv(designPixels, dpi_, layout::kDesignDpi);
}

HFONT MainWindow::FontFor(const layout::Font& font) {
    for (const auto& [known, handle] : fonts_) {
        if (SameFont(known, font)) return handle;
    }
    LOGFONTW description{};
    description.lfHeight = -Scale(font.heightPx);
    description.lfWeight = font.style.bold ? FW_BOLD : FW_NORMAL;
    description.lfItalic = font.style.italic ? TRUE : FALSE;
    description.lfCharSet = static_cast<BYTE>(font.ansiCharset ? ANSI_CHARSET : DEFAULT_CHARSET);
    description.lfQuality = DEFAULT_QUALITY;
    const std::wstring family = Widen(font.family);
    std::copy_n(family.begin(), std::min(family.size(), std::size(description.lfFaceName) - 1),
                description.lfFaceName);
    HFONT handle = CreateFontIndirectW(&description);
    fonts_.emplace_back(font, handle);
    return handle;
}

void MainWindow::CreateControl(Realised& control, HINSTANCE instance) {
    const layout::ControlRow& row = *control.row;
    const auto id = static_cast<INT_PTR>(kFirstControlId + (&control - controls_.data()));
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (control.visible) style |= WS_VISIBLE;
    if (row.tabStop) style |= WS_TABSTOP;
    // Each control starts a group of its own, except the second action
    // button, which shares one with the first, so the arrows move between them.
    if (row.name != "RadioButton2") style |= WS_GROUP;
    DWORD exStyle = 0;
    const wchar_t* windowClass = WC_BUTTONW;
    std::wstring text = Widen(row.caption);
    switch (row.kind) {
    case ControlKind::GroupBox:
        style |= BS_GROUPBOX;
        style &= ~static_cast<DWORD>(WS_CLIPSIBLINGS); // the buttons over it draw themselves
        break;
    case ControlKind::RadioButton:
        style |= BS_AUTORADIOBUTTON;
        style &= ~static_cast<DWORD>(WS_CLIPSIBLINGS);
        break;
    case ControlKind::RadioGroup:
        windowClass = kRadioGroupClass;
        style &= ~static_cast<DWORD>(WS_TABSTOP); // its items take the focus
        exStyle |= WS_EX_CONTROLPARENT;
        break;
    case ControlKind::TimePicker:
        windowClass = DATETIMEPICK_CLASSW;
        style |= DTS_TIMEFORMAT; // the time of day, with spin arrows
        text.clear();
        break;
    case ControlKind::DatePicker:
        windowClass = DATETIMEPICK_CLASSW;
        style |= DTS_SHORTDATEFORMAT; // the short date, with the drop-down calendar
        text.clear();
        break;
    case ControlKind::Edit:
        windowClass = WC_EDITW;
        style |= ES_AUTOHSCROLL | ES_LEFT;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case ControlKind::Panel:
        windowClass = kPanelClass;
        style |= WS_CLIPCHILDREN;
        break;
    case ControlKind::Button:
        style |= BS_PUSHBUTTON;
        break;
    case ControlKind::Label:
        return;
    }
    control.parent = window_;
    control.handle = CreateWindowExW(exStyle, windowClass, text.c_str(), style, Scale(row.left), Scale(row.top),
                                     Scale(row.width), Scale(row.height), window_, reinterpret_cast<HMENU>(id),
                                     instance, this);
    SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(control.font), FALSE);

    if (row.kind == ControlKind::Edit) SendMessageW(control.handle, EM_SETLIMITTEXT, 0, 0); // no length limit
    if (row.kind == ControlKind::Edit && row.name == "Edit1") {
        SetWindowSubclass(control.handle, &MainWindow::Edit1Proc, kEdit1Subclass, reinterpret_cast<DWORD_PTR>(this));
    }
    if (row.kind == ControlKind::RadioGroup) {
        // The frame, then the items in one column, placed as the group
        // arranges them: below the caption line, sharing the height left.
        const int width = Scale(row.width);
        const int height = Scale(row.height);
        HWND frame = CreateWindowExW(0, WC_BUTTONW, text.c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, width,
                                     height, control.handle, nullptr, instance, nullptr);
        SendMessageW(frame, WM_SETFONT, reinterpret_cast<WPARAM>(control.font), FALSE);
        HDC dc = GetDC(control.handle);
        HGDIOBJ previous = SelectObject(dc, control.font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(control.handle, dc);
        const auto count = static_cast<int>(std::ranges::count_if(row.items, [](auto item) { return !item.empty(); }));
        const int room = height - metrics.tmHeight - 5;
        const int itemHeight = count > 0 ? room / count : 0;
        const int topMargin = metrics.tmHeight + 1 + (count > 0 ? room % count / 2 : 0);
        for (int i = 0; i < count; ++i) {
            DWORD itemStyle = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
            if (i == 0) itemStyle |= WS_GROUP | WS_TABSTOP;
            HWND item = CreateWindowExW(0, WC_BUTTONW, Widen(row.items[static_cast<std::size_t>(i)]).c_str(),
                                        itemStyle, Scale(8), topMargin + i * itemHeight, width - Scale(10),
                                        itemHeight, control.handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(i)),
                                        instance, nullptr);
            SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(control.font), FALSE);
            control.items.push_back(item);
        }
    }
}

void MainWindow::PlaceLabel(Realised& label) {
    const layout::ControlRow& row = *label.row;
    label.parent = row.parent.empty() ? window_ : Find(row.parent)->handle;
    label.text = Widen(static_cast<TLabel*>(label.model)->Caption());
    // A label is as large as its text in its font.
    HDC dc = GetDC(label.parent);
    HGDIOBJ previous = SelectObject(dc, label.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE extent{};
    GetTextExtentPoint32W(dc, label.text.c_str(), static_cast<int>(label.text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(label.parent, dc);
    const RECT before = label.bounds;
    label.bounds = RECT{Scale(row.left), Scale(row.top), Scale(row.left) + extent.cx, Scale(row.top) + metrics.tmHeight};
    if (window_ != nullptr) {
        InvalidateRect(label.parent, &before, TRUE);
        InvalidateRect(label.parent, &label.bounds, TRUE);
    }
}

void MainWindow::Bind(std::size_t index) {
    controls_[index].model->SetChangedObserver([this, index] { Mirror(controls_[index]); });
}

// Shows the model's state on the control.
void MainWindow::Mirror(Realised& control) {
    const layout::ControlRow& row = *control.row;
    const bool visible = control.model->Visible();
    if (row.kind == ControlKind::Label) {
        const std::wstring text = Widen(static_cast<TLabel*>(control.model)->Caption());
        if (text != control.text || visible != control.visible) {
            control.visible = visible;
            PlaceLabel(control);
        }
        return;
    }
    if (visible != control.visible) {
        control.visible = visible;
        ShowWindow(control.handle, visible ? SW_SHOWNA : SW_HIDE);
    }
    mirroring_ = true;
    switch (row.kind) {
    case ControlKind::RadioButton: {
        const bool checked = static_cast<TRadioButton*>(control.model)->Checked();
        SendMessageW(control.handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    }
    case ControlKind::RadioGroup: {
        const std::int32_t chosen = static_cast<TRadioGroup*>(control.model)->ItemIndex();
        for (std::size_t i = 0; i < control.items.size(); ++i) {
            const bool checked = static_cast<std::int32_t>(i) == chosen;
            SendMessageW(control.items[i], BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
            // Tab enters the group at its chosen item, or at the first.
            const bool entry = chosen < 0 || chosen >= static_cast<std::int32_t>(control.items.size()) ? i == 0 : checked;
            const LONG_PTR style = GetWindowLongPtrW(control.items[i], GWL_STYLE);
            SetWindowLongPtrW(control.items[i], GWL_STYLE, entry ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
        }
        break;
    }
    case ControlKind::Edit: {
        const std::wstring text = Widen(static_cast<TEdit*>(control.model)->Text());
        if (WindowText(control.handle) != text) SetWindowTextW(control.handle, text.c_str());
        break;
    }
    case ControlKind::TimePicker:
    case ControlKind::DatePicker: {
        SYSTEMTIME value = SystemTimeOf(static_cast<TDateTimePicker*>(control.model)->DateTime());
        const bool taken = SendMessageW(control.handle, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value)) != 0;
        mirroring_ = false;
        if (!taken) throw Error(kPickerRefused, "EDateTimeError");
        break;
    }
    default:
        break;
    }
    mirroring_ = false;
}

// What a parent draws itself: the panel's raised bevel, then the labels
// that lie on it, all beneath its child windows.
void MainWindow::PaintSurface(HWND parent, HDC dc) const {
    const auto panel = std::ranges::find_if(controls_, [parent](const Realised& c) {
        return c.handle == parent && c.row->kind == ControlKind::Panel;
    });
    if (panel != controls_.end()) {
        RECT bounds{};
        GetClientRect(parent, &bounds);
        DrawEdge(dc, &bounds, BDR_RAISEDINNER, BF_RECT);
    }
    PaintLabels(parent, dc);
}

void MainWindow::PaintLabels(HWND parent, HDC dc) const {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (const Realised& control : controls_) {
        if (control.row->kind != ControlKind::Label || control.parent != parent || !control.visible) continue;
        HGDIOBJ previous = SelectObject(dc, control.font);
        RECT bounds = control.bounds;
        DrawTextW(dc, control.text.c_str(), static_cast<int>(control.text.size()), &bounds,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        SelectObject(dc, previous);
    }
}

MainWindow::Realised* MainWindow::Find(std::string_view name) {
    const auto found = std::ranges::find_if(controls_, [name](const Realised& c) { return c.row->name == name; });
    return found == controls_.end() ? nullptr : &*found;
}

const MainWindow::Realised* MainWindow::Find(std::string_view name) const {
    const auto found = std::ranges::find_if(controls_, [name](const Realised& c) { return c.row->name == name; });
    return found == controls_.end() ? nullptr : &*found;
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

HWND MainWindow::ControlHandle(std::string_view name) const {
    const Realised* control = Find(name);
    return control == nullptr ? nullptr : control->handle;
}

HWND MainWindow::ItemHandle(std::string_view name, std::size_t index) const {
    const Realised* control = Find(name);
    return control == nullptr || index >= control->items.size() ? nullptr : control->items[index];
}

std::string_view MainWindow::NameOf(HWND handle) const {
    for (const Realised& control : controls_) {
        if ((control.handle != nullptr && control.handle == handle) || std::ranges::find(control.items, handle) != control.items.end()) {
            return control.row->name;
        }
    }
    return {};
}

std::optional<MainWindow::LabelView> MainWindow::Label(std::string_view name) const {
    const Realised* control = Find(name);
    if (control == nullptr || control->row->kind != ControlKind::Label) return std::nullopt;
    return LabelView{control->parent, control->bounds, control->text, control->visible};
}

// A user's action: the edit goes into the model, a click to its handler.
void MainWindow::OnCommand(HWND from, WORD code) {
    std::size_t item = 0;
    Realised* control = FindByHandle(from, &item);
    if (control == nullptr) return;
    TForm2& form = *form_;
    const std::string_view name = control->row->name;
    switch (control->row->kind) {
    case ControlKind::Button:
        if (code != BN_CLICKED) return;
        if (name == "Button1") form.DispatchEvent([&form] { form.Button1Click(form.Button1); });
        if (name == "Button2") form.DispatchEvent([&form] { form.Button2Click(form.Button2); });
        break;
    case ControlKind::RadioButton:
        if (code == BN_CLICKED && SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            static_cast<TRadioButton*>(control->model)->SetCheckedByUser();
        }
        break;
    case ControlKind::RadioGroup: {
        auto& group = *static_cast<TRadioGroup*>(control->model);
        const auto index = static_cast<std::int32_t>(item);
        // Only a change of the chosen item is a choice.
        if (code != BN_CLICKED || SendMessageW(from, BM_GETCHECK, 0, 0) != BST_CHECKED || group.ItemIndex() == index) return;
        group.SetItemIndexByUser(index);
        Mirror(*control);
        if (name == "RadioGroup2") form.DispatchEvent([&form] { form.RadioGroup2Click(form.RadioGroup2); });
        break;
    }
    case ControlKind::Edit:
        if (code == EN_CHANGE && !mirroring_) {
            static_cast<TEdit*>(control->model)->SetTextByUser(Narrow(WindowText(from)));
        }
        break;
    default:
        break;
    }
}

void MainWindow::OnPickerChanged(Realised& picker, const SYSTEMTIME& value) {
    auto& model = *static_cast<TDateTimePicker*>(picker.model);
    const Moment edited = MomentOfSystemTime(value);
    form_->DispatchEvent([&model, edited] { model.SetShownPartByUser(edited); });
    // The control shows what the model took (its old value when it refused).
    SYSTEMTIME shown = SystemTimeOf(model.DateTime());
    mirroring_ = true;
    SendMessageW(picker.handle, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&shown));
    mirroring_ = false;
}

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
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
        if ((lParam & PRF_ERASEBKGND) != 0) {
            RECT bounds{};
            GetClientRect(window, &bounds);
            FillRect(reinterpret_cast<HDC>(wParam), &bounds, GetSysColorBrush(COLOR_BTNFACE));
        }
        PaintSurface(window, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_GETFONT: {
        const Realised* control = FindByHandle(window, nullptr);
        return reinterpret_cast<LRESULT>(control != nullptr ? control->font : nullptr);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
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
        if (window != window_) break;
        DestroyWindow(window_);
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

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE) self->window_ = window;
    return self->Handle(window, message, wParam, lParam);
}

// The panel and the radio group: their painting and their items' commands
// are the main window's business.
LRESULT CALLBACK MainWindow::ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && (message == WM_COMMAND || message == WM_PAINT || message == WM_PRINTCLIENT || message == WM_GETFONT ||
                            message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN)) {
        return self->Handle(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The hours field's digit filter sees every character typed into it,
// Enter and Escape included, before the field does.
LRESULT CALLBACK MainWindow::Edit1Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
    auto* self = reinterpret_cast<MainWindow*>(data);
    if (message == WM_GETDLGCODE) {
        LRESULT code = DefSubclassProc(window, message, wParam, lParam);
        const auto* pending = reinterpret_cast<const MSG*>(lParam);
        if (pending != nullptr && (pending->message == WM_KEYDOWN || pending->message == WM_CHAR) &&
            (pending->wParam == VK_RETURN || pending->wParam == VK_ESCAPE)) {
            code |= DLGC_WANTMESSAGE;
        }
        return code;
    }
    if (message == WM_CHAR) {
        auto key = static_cast<char16_t>(wParam);
        TForm2& form = *self->form_;
        form.DispatchEvent([&form, &key] { form.Edit1KeyPress(form.Edit1, key); });
        if (key == 0) return 0;
        wParam = key;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &MainWindow::Edit1Proc, kEdit1Subclass);
    return DefSubclassProc(window, message, wParam, lParam);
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

void ProcessMessage(HWND mainWindow, MSG& message) {
    if (mainWindow != nullptr && IsWindow(mainWindow) && IsDialogMessageW(mainWindow, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace vesperon::win32
