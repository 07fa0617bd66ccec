#pragma once

#include "CountdownWindow.h"
#include "FontCache.h"
#include "IconCache.h"
#include "Layout.h"
#include "TForm2.h"
#include "TrayIcon.h"
#include "WindowProcedure.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon::win32 {

// The window Form2 realised with native controls: one control per row of
// the layout table, mirroring the model, and every user action passed to
// the model and its handlers through the form's dispatch point. The
// program owns the form and binds the window to it.
class MainWindow final : public IWindowHost, public INotices {
public:
    // The window's fonts and icons at dpi (0: the dpi of the monitor it
    // comes up on, and from then on of the one it is on); nothing is made
    // on screen before Bind. A tray icon the shell refuses is offered
    // again as `trayRetry` says.
    MainWindow(HINSTANCE instance, IShellNotify& shell, int dpi = 0, TrayRetry trayRetry = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Realises the form: its tray icon, then the window with all its
    // controls and the last countdown's window, hidden, each mirroring its
    // model from then on; a tray icon the shell refuses comes later, or
    // not at all. The form must stay alive until Unbind() or the window's
    // end.
    void Bind(TForm2& form);
    // Takes the windows and the tray icon down and lets the form go.
    void Unbind();

    HWND Handle() const noexcept { return window_; }
    HWND TrayHandle() const noexcept { return tray_->Handle(); }
    bool TrayDocked() const noexcept { return tray_ && tray_->Docked(); }
    UINT TaskbarCreatedMessage() const noexcept { return tray_->TaskbarCreatedMessage(); }
    int Dpi() const noexcept { return dpi_; }
    int Scale(int designPixels) const noexcept;

    // Shows the window for the first time, with the focus on the first
    // control of the tab order.
    void ShowFirst();

    // What the window realised, for inspection.
    HWND ControlHandle(std::string_view name) const; // nullptr for labels
    HWND ItemHandle(std::string_view name, std::size_t index) const;
    std::string_view NameOf(HWND control) const; // a radio group's item gives the group
    struct LabelView {
        HWND parent;
        RECT bounds; // in the parent's client area
        std::wstring text;
        bool visible;
        HFONT font;
    };
    std::optional<LabelView> Label(std::string_view name) const;
    // The last countdown's window, and its controls by name (made now if
    // the model has not shown it yet).
    HWND CountdownHandle() const { return Countdown().Handle(); }
    HWND CountdownControlHandle(std::string_view name) const { return Countdown().ControlHandle(name); }

    bool IsShown() const override;
    void Show() override;
    void Hide() override;
    void Close() override;
    // The notices are the tray icon's balloons.
    void ShowNotice(const Notice& notice) override;
    void WithdrawNotice() override;

private:
    // The native side of one row of the layout table.
    struct Realised {
        const layout::ControlRow* row = nullptr;
        TControl* model = nullptr;
        HWND parent = nullptr;
        HWND handle = nullptr;        // none for a label, which its parent paints
        HWND frame = nullptr;         // a radio group's frame
        std::vector<HWND> items;      // a radio group's item buttons
        HFONT font = nullptr;
        RECT bounds{};                // a label's, in its parent's client area
        std::wstring text;            // a label's, as last painted
        bool visible = false;
    };

    // Messages (MainWindowMessages.cpp).
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleContainer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK KeyFilterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR self);

    // Native controls from the table (NativeControls.cpp).
    void CreateControl(Realised& control);
    void CreateItems(Realised& group);
    void PlaceItems(Realised& group);

    // The window at another dpi (MainWindowScale.cpp): every place, font
    // and icon scaled again from the design's numbers.
    void Rescale(int dpi);
    void OnDpiChanged(int dpi, const RECT& suggested);
    SIZE FrameSizeAt(int dpi) const;

    // Labels, measured and painted by their parent (PaintedLabels.cpp).
    void PlaceLabel(Realised& label);
    void PaintSurface(HWND parent, HDC dc) const;
    void PaintLabels(HWND parent, HDC dc) const;

    // The model shown on the controls (ModelBinding.cpp).
    void Mirror(Realised& control);
    // Whether a date-time picker takes a value (it has a range of its
    // own); one it takes, it shows.
    bool PickerTakes(Realised& picker, Moment value);

    // What the user does, to the model (MainWindowInput.cpp).
    void OnCommand(HWND from, WORD code);
    void OnPickerChanged(Realised& picker, const SYSTEMTIME& value);
    char16_t OnKeyPress(HWND field, char16_t key);

    // Creates the window and its controls (MainWindow.cpp).
    void Realise();

    // The realised control of a name of the layout table, or of a native
    // control (a radio group's item gives the group, and its index).
    Realised* Of(std::string_view name);
    const Realised* Of(std::string_view name) const;
    Realised* FindByHandle(HWND handle, std::size_t* item);
    const Realised* FindByHandle(HWND handle) const;

    HINSTANCE instance_;
    IShellNotify& shell_;
    int dpi_;
    bool followsMonitor_; // no dpi was given
    TrayRetry trayRetry_;
    std::unique_ptr<FontCache> fonts_;
    IconCache icons_;
    TForm2* form_ = nullptr;
    std::unique_ptr<TrayIcon> tray_;
    HWND window_ = nullptr;
    std::vector<Realised> controls_; // beside the layout table's rows
    // Most runs never reach the last minute: its window is made when the
    // model first shows it, on the loop's next turn (making it takes the
    // model's observer over, which must not happen inside that observer),
    // or when it is asked for.
    static constexpr UINT kMakeCountdownMessage = WM_APP + 2;
    CountdownWindow& Countdown() const;
    mutable std::unique_ptr<CountdownWindow> countdown_;
    KeptFocus focus_;
    bool mirroring_ = false; // our own SetWindowText must not read back as a user edit
};

// One message through the keyboard interface of the window it is for, the
// main window or the countdown it owns (Tab, Shift+Tab, the arrows among
// radio buttons, Escape), and on to its window.
void ProcessMessage(HWND mainWindow, MSG& message);

} // namespace vesperon::win32
