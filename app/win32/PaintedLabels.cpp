// Labels have no windows of their own: their parent measures them and
// paints them on its surface, beneath its child windows. So a label lies
// on whatever its parent draws (the window's face, the panel's bevel),
// with no background of its own, in the text colour of that face, and is
// exactly as large as its text in its font, as the layout's labels are.
#include "MainWindow.h"

#include "Win32Text.h"
#include "WindowProcedure.h"

#include <algorithm>

namespace vesperon::win32 {

// A label is as large as its text in its font.
void MainWindow::PlaceLabel(Realised& label) {
    const layout::ControlRow& row = *label.row;
    const layout::ControlRow* parent = layout::ParentOf(row);
    label.parent = parent == nullptr ? window_ : controls_[layout::IndexOf(*parent)].handle;
    label.text = Widen(static_cast<TLabel*>(label.model)->Caption());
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

// What a parent draws itself: the panel's raised bevel, then the labels
// that lie on it.
void MainWindow::PaintSurface(HWND parent, HDC dc) const {
    const Realised* surface = FindByHandle(parent);
    if (surface != nullptr && surface->row->kind == layout::ControlKind::Panel) {
        RECT bounds{};
        GetClientRect(parent, &bounds);
        DrawEdge(dc, &bounds, BDR_RAISEDINNER, BF_RECT);
    }
    PaintLabels(parent, dc);
}

void MainWindow::PaintLabels(HWND parent, HDC dc) const {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ButtonFaceTextColour());
    for (const Realised& control : controls_) {
        if (control.row->kind != layout::ControlKind::Label || control.parent != parent || !control.visible) continue;
        HGDIOBJ previous = SelectObject(dc, control.font);
        RECT bounds = control.bounds;
        DrawTextW(dc, control.text.c_str(), static_cast<int>(control.text.size()), &bounds,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        SelectObject(dc, previous);
    }
}

} // namespace vesperon::win32
