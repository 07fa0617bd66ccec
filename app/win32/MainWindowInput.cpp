// What the user does to the native controls, passed to the model's one
// entry point. The front end decides nothing: it says which control raised
// which event, and the model's handlers do the rest, a refused key
// included (the model answers with the character to type, or none).
#include "MainWindow.h"

#include "MomentConversion.h"
#include "Win32Text.h"

#include <commctrl.h>

namespace vesperon::win32 {

void MainWindow::OnCommand(HWND from, WORD code) {
    std::size_t item = 0;
    Realised* control = FindByHandle(from, &item);
    if (control == nullptr) return;
    TControl& model = *control->model;
    const bool checked = code == BN_CLICKED && SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED;
    switch (control->row->kind) {
    case layout::ControlKind::Button:
        if (code == BN_CLICKED) form_->Input(model, user::Click{});
        break;
    case layout::ControlKind::RadioButton:
        if (checked) form_->Input(model, user::Check{});
        break;
    case layout::ControlKind::RadioGroup:
        if (checked) form_->Input(model, user::ChooseItem{static_cast<std::int32_t>(item)});
        break;
    case layout::ControlKind::Edit:
        if (code == EN_CHANGE && !mirroring_) form_->Input(model, user::EditText{Narrow(WindowText(from))});
        break;
    default:
        break;
    }
}

void MainWindow::OnPickerChanged(Realised& picker, const SYSTEMTIME& value) {
    form_->Input(*picker.model, user::PickValue{MomentOf(value)});
}

char16_t MainWindow::OnKeyPress(HWND field, char16_t key) {
    Realised* control = FindByHandle(field, nullptr);
    return control == nullptr ? key : form_->Input(*control->model, user::KeyPress{key});
}

// A field whose key presses go to the model sees every character typed
// into it, Enter and Escape included, before the field does.
LRESULT CALLBACK MainWindow::KeyFilterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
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
        const char16_t key = self->OnKeyPress(window, static_cast<char16_t>(wParam));
        if (key == 0) return 0;
        wParam = key;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &MainWindow::KeyFilterProc, id);
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace vesperon::win32
