// The native controls of the window, one per row of the layout table. The
// table's kinds are the system's own classes (buttons, edits, date-time
// pickers), so the keyboard, the visual styles and a screen reader treat
// them as in any Windows program; only the panel and the radio group are
// classes of the program's, being containers. A field whose key presses
// go to the model gets a subclass that sees each character first.
#include "MainWindow.h"

#include "Accessibility.h"
#include "Win32Text.h"

#include <commctrl.h>

namespace vesperon::win32 {
namespace {

using layout::ControlKind;

constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kRadioGroupClass[] = L"TRadioGroup";
constexpr int kFirstControlId = 100; // clear of IDOK and IDCANCEL, which the dialog keys send
constexpr UINT_PTR kKeyFilterSubclass = 1;

int LineHeight(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return metrics.tmHeight;
}

} // namespace

void MainWindow::CreateControl(Realised& control) {
    const layout::ControlRow& row = *control.row;
    const auto id = static_cast<INT_PTR>(kFirstControlId + (&control - controls_.data()));
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (control.visible) style |= WS_VISIBLE;
    if (row.tabStop) style |= WS_TABSTOP;
    // Each control starts a group of its own, except the second of a pair
    // of radio buttons, so the arrows move between the two.
    if (!layout::JoinsPreviousGroup(row)) style |= WS_GROUP;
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
                                     instance_, this);
    SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(control.font), FALSE);

    if (row.kind == ControlKind::Edit) SendMessageW(control.handle, EM_SETLIMITTEXT, 0, 0); // no length limit
    if (!row.accessibleName.empty()) SetAccessibleName(control.handle, Widen(layout::AccessibleName(row, {})));
    if (form_->TakesKeyPresses(*control.model)) {
        SetWindowSubclass(control.handle, &MainWindow::KeyFilterProc, kKeyFilterSubclass,
                          reinterpret_cast<DWORD_PTR>(this));
    }
    if (row.kind == ControlKind::RadioGroup) CreateItems(control);
}

// The radio group's frame, then its items in one column, placed as the
// group arranges them.
void MainWindow::CreateItems(Realised& group) {
    const layout::ControlRow& row = *group.row;
    group.frame = CreateWindowExW(0, WC_BUTTONW, Widen(row.caption).c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0,
                                  0, 0, 0, group.handle, nullptr, instance_, nullptr);
    for (std::size_t i = 0; i < layout::ItemCount(row); ++i) {
        DWORD itemStyle = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
        if (i == 0) itemStyle |= WS_GROUP | WS_TABSTOP;
        HWND item = CreateWindowExW(0, WC_BUTTONW, Widen(row.items[i]).c_str(), itemStyle, 0, 0, 0, 0, group.handle,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(i)), instance_, nullptr);
        group.items.push_back(item);
    }
    PlaceItems(group);
}

// The frame fills the group; the items share what the caption leaves.
void MainWindow::PlaceItems(Realised& group) {
    const layout::ControlRow& row = *group.row;
    const int width = Scale(row.width);
    const int height = Scale(row.height);
    SetWindowPos(group.frame, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(group.frame, WM_SETFONT, reinterpret_cast<WPARAM>(group.font), TRUE);
    const int lineHeight = LineHeight(group.handle, group.font);
    for (std::size_t i = 0; i < group.items.size(); ++i) {
        const layout::Rect place = layout::ItemPlace(row, i, width, height, lineHeight, dpi_);
        SetWindowPos(group.items[i], nullptr, place.left, place.top, place.width, place.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(group.items[i], WM_SETFONT, reinterpret_cast<WPARAM>(group.font), TRUE);
    }
}

} // namespace vesperon::win32
