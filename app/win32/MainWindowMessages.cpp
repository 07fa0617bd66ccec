// The main window's messages. The panel and the radio group are windows
// of their own, parents of what lies on them, but they decide nothing:
// their commands, painting and colours go to the main window's handler.
// The labels have no windows, so the window paints them itself and tells
// a screen reader their texts. Every way of closing the window reaches the
// model first, so nothing stays armed once the window has gone.
#include "MainWindow.h"

#include "Accessibility.h"
#include "Win32Text.h"
#include "WindowProcedure.h"

#include <commctrl.h>

namespace vesperon::win32 {

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        if (window_ == nullptr) window_ = window;
        break;
    case kMakeCountdownMessage:
        if (window == window_ && form_ != nullptr) Countdown();
        return 0;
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
            if (row.kind != layout::ControlKind::Label || row.accessibleName.empty() || !control.visible) continue;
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
        if (window == window_ && focus_.OnActivate(window_, wParam)) return 0;
        break;
    case WM_SYSCOLORCHANGE:
        if (window == window_) ForwardToControls(window, message, wParam, lParam);
        return 0;
    case WM_GETDPISCALEDSIZE:
        // Before a change of scale: the size the window will ask for, so
        // the rectangle the system then suggests is exactly that.
        if (window != window_) break;
        *reinterpret_cast<SIZE*>(lParam) = FrameSizeAt(static_cast<int>(LOWORD(wParam)));
        return TRUE;
    case WM_DPICHANGED:
        if (window != window_) break;
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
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
