// The window at another dpi. Aware of each monitor's scale, the program
// is told when the window comes to a monitor of another scale, or when the
// user changes the scale, and draws itself afresh rather than being
// stretched as a picture: every place and font is the design's scaled
// once more to the new dpi (never the last scale's rescaled, which would
// gather rounding), the icons are the new size's, and the window takes
// the rectangle the system suggests, which it has told the size of.
#include "MainWindow.h"

#include "Dpi.h"

namespace vesperon::win32 {

void MainWindow::Rescale(int dpi) {
    if (window_ == nullptr || dpi <= 0) return;
    // The new fonts first: the controls hold the old ones until they have theirs.
    auto fonts = std::make_unique<FontCache>(dpi);
    dpi_ = dpi;
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts->For(layout::kWindow.font)), FALSE);
    for (Realised& control : controls_) {
        control.font = fonts->For(control.row->font);
        if (control.handle == nullptr) continue;
        const layout::ControlRow& row = *control.row;
        SetWindowPos(control.handle, nullptr, Scale(row.left), Scale(row.top), Scale(row.width), Scale(row.height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(control.font), TRUE);
        if (control.frame != nullptr) PlaceItems(control);
    }
    fonts_ = std::move(fonts);
    for (Realised& control : controls_) {
        if (control.row->kind == layout::ControlKind::Label) PlaceLabel(control);
    }
    const IconCache::Icons icons = icons_.For(dpi);
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.little));
    if (tray_) tray_->SetIcon(icons.little);
    InvalidateRect(window_, nullptr, TRUE);
}

void MainWindow::OnDpiChanged(int dpi, const RECT& suggested) {
    Rescale(dpi);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Where the system suggested another size than the one it was told
    // (a Windows that does not ask), the client area is still the design's.
    FitClientArea(window_, Scale(layout::kWindow.clientWidth), Scale(layout::kWindow.clientHeight));
}

} // namespace vesperon::win32
