#pragma once

#include "Controls.h"
#include "Services.h"

#include <array>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

namespace vesperon {

// Everything the window needs from its surroundings.
struct TForm2Services {
    IClock& clock;
    ITimerEngine& timers;
    IMessageDialog& messages;
    IErrorReport& errors;
    IWindowHost& window;
    ISystemExit& power;
};

// The main window: its controls as the handlers see them, and the handlers.
// A front end realises each control from the layout table, binds the events
// to the handlers and passes every event through DispatchEvent.
class TForm2 : public TObject {
public:
    explicit TForm2(TForm2Services services);
    ~TForm2() override;

    TLabel Label1{layout::Row("Label1")};
    TLabel Label2{layout::Row("Label2")};
    TRadioGroup RadioGroup1{layout::Row("RadioGroup1")};
    TRadioButton RadioButton1{layout::Row("RadioButton1")};
    TRadioButton RadioButton2{layout::Row("RadioButton2")};
    TLabel Label3{layout::Row("Label3")};
    TRadioGroup RadioGroup2{layout::Row("RadioGroup2")};
    TDateTimePicker DateTimePicker1{layout::Row("DateTimePicker1"), kPickerDesignValue};
    TLabel Label4{layout::Row("Label4")};
    TEdit Edit1{layout::Row("Edit1")};
    TLabel Label5{layout::Row("Label5")};
    TEdit Edit2{layout::Row("Edit2")};
    TEdit Edit3{layout::Row("Edit3")};
    TLabel Label6{layout::Row("Label6")};
    TLabel Label7{layout::Row("Label7")};
    TLabel Label8{layout::Row("Label8")};
    TPanel Panel1{layout::Row("Panel1")};
    TLabel Label9{layout::Row("Label9")};
    TLabel Label10{layout::Row("Label10")};
    TLabel Label11{layout::Row("Label11")};
    TLabel Label12{layout::Row("Label12")};
    TLabel Label13{layout::Row("Label13")};
    TLabel Label14{layout::Row("Label14")};
    TLabel Label15{layout::Row("Label15")};
    TLabel Label16{layout::Row("Label16")};
    TLabel Label17{layout::Row("Label17")};
    TLabel Label18{layout::Row("Label18")};
    TXPManifest XPManifest1;
    TButton Button1{layout::Row("Button1")};
    // The tray icon's hint when idle, and the first line of it while armed.
    static constexpr std::string_view kTrayHint = "Vesperon";
    TTrayIcon TrayIcon1{"TrayIcon1", std::string(kTrayHint)};
    TLabel Label22{layout::Row("Label22")};
    TButton Button2{layout::Row("Button2")};
    TLabel Label23{layout::Row("Label23")};
    TLabel Label19{layout::Row("Label19")};
    TLabel Label20{layout::Row("Label20")};
    TLabel Label25{layout::Row("Label25")};
    TTimer Timer1;
    TTimer Timer2;
    TDateTimePicker DateTimePicker2{layout::Row("DateTimePicker2"), kPickerDesignValue};

    void RadioGroup2Click(TObject& Sender);
    void Button1Click(TObject& Sender);
    void Button2Click(TObject& Sender);
    void Edit1KeyPress(TObject& Sender, char16_t& Key);
    void Timer1Timer(TObject& Sender);
    void Timer2Timer(TObject& Sender);
    void TrayIcon1Click(TObject& Sender);

    // Ends the window: the timers stop first, so nothing fires after it.
    // However the window goes (Cancel, its close box, the end of the
    // session), the front end comes through here first; a second call
    // does nothing.
    void Close();

    // The control a row of the layout table describes, by its name;
    // nullptr when the window has none.
    TControl* Control(std::string_view name) const;
    TControl& Control(const layout::ControlRow& row) const;

    // The one entry point for what the user does to a control or the tray
    // icon: edits go into the model, and an event with a handler goes to
    // it through DispatchEvent. For a key press, the result is the
    // character to let into the field (0 for none); otherwise 0.
    char16_t Input(TObject& source, const UserInput& input) noexcept;
    // Whether key presses on this control go to a handler before the
    // control takes them.
    bool TakesKeyPresses(const TObject& source) const noexcept;

    // The one place every event passes through: a failure that escapes the
    // handler is shown in the error report and the program goes on.
    template <typename Event>
    void DispatchEvent(Event&& event) noexcept {
        try {
            event();
        } catch (const std::exception& failure) {
            ReportFailure(failure);
        }
    }
    void ReportFailure(const std::exception& failure) noexcept;

    // 5 October 2007 20:04:48.474, the value the pickers are designed with.
    static constexpr Moment kPickerDesignValue = 39360.83667215278;

private:
    struct ClickBinding {
        TObject* source;
        void (TForm2::*handler)(TObject& Sender);
    };
    struct KeyBinding {
        TObject* source;
        void (TForm2::*handler)(TObject& Sender, char16_t& Key);
    };
    const ClickBinding* ClickOf(const TObject& source) const noexcept;
    const KeyBinding* KeyPressOf(const TObject& source) const noexcept;

    void ShowTimeGroup(bool shown);
    void ShowDelayGroup(bool shown);
    enum class Period { KeepWhenUnchanged, AlwaysNew };
    void ArmTimer1(Interval interval, Period period);
    Instant DeadlineOf(Moment local);
    void FollowWallClock();
    // The tray hint says what comes when while armed.
    void ShowArmedHint();

    TForm2Services services_;
    // While a chosen date and time is armed: that local date and time, and
    // the instant it last named. The action stays at that wall-clock moment
    // whatever the clock or the zone does.
    struct Deadline {
        Moment local;
        Instant instant;
    };
    std::optional<Deadline> deadline_;
    bool closed_ = false;
    std::vector<TControl*> controls_;        // in the layout table's order
    std::array<ClickBinding, 4> clicks_;     // the events with handlers
    std::array<KeyBinding, 1> keyPresses_;
};

// The program's main window, once it is created.
extern TForm2* Form2;

inline constexpr std::string_view kDigitsOnlyMessage = "Only AlphaNumerical input!";

} // namespace vesperon
