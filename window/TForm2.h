#pragma once

#include "Controls.h"
#include "Services.h"

#include <exception>
#include <string_view>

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

    TLabel Label1{"Label1", "Vesperon 2"};
    TLabel Label2{"Label2", "Select the action you want to perform :"};
    TRadioGroup RadioGroup1{"RadioGroup1", "Select", {}};
    TRadioButton RadioButton1{"RadioButton1", "Shutdown", true};
    TRadioButton RadioButton2{"RadioButton2", "Restart", false};
    TLabel Label3{"Label3", "Select the trigger you want to use :"};
    TRadioGroup RadioGroup2{"RadioGroup2", "Select", {"Set Time", "Set Delay"}};
    TDateTimePicker DateTimePicker1{"DateTimePicker1", PickerKind::Time, kPickerDesignValue};
    TLabel Label4{"Label4", "Select a date and time :", false};
    TEdit Edit1{"Edit1", "0", false};
    TLabel Label5{"Label5", "Set shutdown delay in hours, minutes and seconds :", false};
    TEdit Edit2{"Edit2", "0", false};
    TEdit Edit3{"Edit3", "0", false};
    TLabel Label6{"Label6", "H", false};
    TLabel Label7{"Label7", "M", false};
    TLabel Label8{"Label8", "S", false};
    TPanel Panel1{"Panel1"};
    TLabel Label9{"Label9", "Compact Help"};
    TLabel Label10{"Label10", "select action : "};
    TLabel Label11{"Label11", "Shutdown : Shuts down the computer."};
    TLabel Label12{"Label12", "Restart : Restarts the computer."};
    TLabel Label13{"Label13", "Select trigger : "};
    TLabel Label14{"Label14", "Set Time : Set a time to perform shutdown."};
    TLabel Label15{"Label15", "Set Delay : Set a delay to perform shutdown."};
    TLabel Label16{"Label16", "H : Hours"};
    TLabel Label17{"Label17", "M : Minutes"};
    TLabel Label18{"Label18", "S : Seconds"};
    TXPManifest XPManifest1;
    TButton Button1{"Button1", "Activate"};
    TTrayIcon TrayIcon1{"TrayIcon1", "Vesperon"};
    TLabel Label22{"Label22", "Time Left : "};
    TButton Button2{"Button2", "Cancel"};
    TLabel Label23{"Label23", "Not Selected"};
    TLabel Label19{"Label19", "Status :"};
    TLabel Label20{"Label20", "Not Active"};
    TLabel Label25{"Label25", "0", false};
    TTimer Timer1;
    TTimer Timer2;
    TDateTimePicker DateTimePicker2{"DateTimePicker2", PickerKind::Date, kPickerDesignValue};

    void RadioGroup2Click(TObject& Sender);
    void Button1Click(TObject& Sender);
    void Button2Click(TObject& Sender);
    void Edit1KeyPress(TObject& Sender, char16_t& Key);
    void Timer1Timer(TObject& Sender);
    void Timer2Timer(TObject& Sender);
    void TrayIcon1Click(TObject& Sender);

    // Ends the window: the timers stop first, so nothing fires after it.
    void Close();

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
    void ShowTimeGroup(bool shown);
    void ShowDelayGroup(bool shown);
    void ArmTimer1(Interval interval);

    TForm2Services services_;
};

// The program's main window, once it is created.
extern TForm2* Form2;

inline constexpr std::string_view kDigitsOnlyMessage = "Only AlphaNumerical input!";

} // namespace vesperon
