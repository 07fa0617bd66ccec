// The model's state, shown on the native controls whenever it changes.
// The model is the one source of truth and a control only shows it. A
// change the program makes itself must not come back as the user's edit,
// so mirroring_ marks it while it lasts. A date-time picker has a range of
// its own and keeps its old value outside it, so only what it shows
// afterwards tells whether it took a value.
#include "MainWindow.h"

#include "MomentConversion.h"
#include "Error.h"
#include "Win32Text.h"

#include <commctrl.h>

namespace vesperon::win32 {

void MainWindow::Mirror(Realised& control) {
    const layout::ControlRow& row = *control.row;
    const bool visible = control.model->Visible();
    if (row.kind == layout::ControlKind::Label) {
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
    case layout::ControlKind::RadioButton: {
        const bool checked = static_cast<TRadioButton*>(control.model)->Checked();
        SendMessageW(control.handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    }
    case layout::ControlKind::RadioGroup: {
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
    case layout::ControlKind::Edit: {
        const std::wstring text = Widen(static_cast<TEdit*>(control.model)->Text());
        if (WindowText(control.handle) != text) SetWindowTextW(control.handle, text.c_str());
        break;
    }
    case layout::ControlKind::TimePicker:
    case layout::ControlKind::DatePicker: {
        SYSTEMTIME value = SystemTimeOf(static_cast<TDateTimePicker*>(control.model)->DateTime());
        const bool taken = SendMessageW(control.handle, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value)) != 0;
        mirroring_ = false;
        if (!taken) throw Error(std::string(kPickerNotTaken), "EDateTimeError");
        break;
    }
    default:
        break;
    }
    mirroring_ = false;
}

// The control answers "yes" to a valid date outside its range, and keeps
// its old value then: only what it shows afterwards tells.
bool MainWindow::PickerTakes(Realised& picker, Moment value) {
    SYSTEMTIME wanted = SystemTimeOf(value);
    mirroring_ = true;
    const bool answered = SendMessageW(picker.handle, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&wanted)) != 0;
    mirroring_ = false;
    SYSTEMTIME shown{};
    if (!answered || SendMessageW(picker.handle, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)) != GDT_VALID) {
        return false;
    }
    return shown.wYear == wanted.wYear && shown.wMonth == wanted.wMonth && shown.wDay == wanted.wDay &&
           shown.wHour == wanted.wHour && shown.wMinute == wanted.wMinute && shown.wSecond == wanted.wSecond;
}

} // namespace vesperon::win32
