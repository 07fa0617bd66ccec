#pragma once

#include "Layout.h"
#include "Services.h"
#include "TimeArithmetic.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesperon {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// The model of one control: the properties the handlers use. A front end
// mirrors the model onto its widget whenever Changed fires, and writes the
// user's edits back with the *ByUser setters, which do not fire it.
class TControl : public TObject {
public:
    // A control starts as the layout table describes it.
    explicit TControl(const layout::ControlRow& row);

    const std::string& Name() const noexcept { return name_; }
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible);

    // Called after the program changes a property of this control.
    void SetChangedObserver(std::function<void()> observer) { observer_ = std::move(observer); }

protected:
    void Changed() const;

private:
    std::string name_;
    bool visible_;
    std::function<void()> observer_;
};

class TLabel : public TControl {
public:
    explicit TLabel(const layout::ControlRow& row);
    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string caption);

private:
    std::string caption_;
};

class TEdit : public TControl {
public:
    explicit TEdit(const layout::ControlRow& row);
    const std::string& Text() const noexcept { return text_; }
    void SetText(std::string text);
    void SetTextByUser(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

// Radio buttons that are siblings form one exclusive group: checking one
// unchecks the others.
class TRadioButton : public TControl {
public:
    explicit TRadioButton(const layout::ControlRow& row);
    const std::string& Caption() const noexcept { return caption_; }
    bool Checked() const noexcept { return checked_; }
    void SetChecked(bool checked);
    void SetCheckedByUser();
    void JoinGroup(std::vector<TRadioButton*> siblings) { siblings_ = std::move(siblings); }

private:
    void CheckThis(bool notify);
    std::string caption_;
    bool checked_;
    std::vector<TRadioButton*> siblings_;
};

class TRadioGroup : public TControl {
public:
    explicit TRadioGroup(const layout::ControlRow& row);
    const std::string& Caption() const noexcept { return caption_; }
    const std::vector<std::string>& Items() const noexcept { return items_; }
    std::int32_t ItemIndex() const noexcept { return itemIndex_; }
    void SetItemIndex(std::int32_t index);
    void SetItemIndexByUser(std::int32_t index) { itemIndex_ = index; }
    // The user checked an item. Only a change of the chosen item is a
    // choice: true when it was one. The widgets are told either way, so
    // they show what the group holds.
    bool ChooseItemByUser(std::int32_t index);

private:
    std::string caption_;
    std::vector<std::string> items_;
    std::int32_t itemIndex_ = -1;
};

class TPanel : public TControl {
public:
    explicit TPanel(const layout::ControlRow& row) : TControl(row) {}
};

class TButton : public TControl {
public:
    explicit TButton(const layout::ControlRow& row);
    const std::string& Caption() const noexcept { return caption_; }

private:
    std::string caption_;
};

enum class PickerKind { Time, Date };

// A date-time picker holds a whole Moment but shows and edits one part of
// it. Setting a Date keeps the time of day; setting a Time keeps the date.
class TDateTimePicker : public TControl {
public:
    TDateTimePicker(const layout::ControlRow& row, Moment value);
    PickerKind Kind() const noexcept { return kind_; }
    Moment DateTime() const noexcept { return value_; }
    void SetDateTime(Moment value);
    void SetDate(Moment date);
    void SetTime(Moment time);
    // The user edits only the part the picker shows.
    void SetShownPartByUser(Moment edited);
    // An edit from the widget: afterwards the widget is told to show the
    // model's value, which is the old one when the edit was refused.
    void EditByUser(Moment edited);
    // The front end's word on whether its control can show a value (the
    // native control has a range of its own): a value it cannot show is
    // refused and the picker keeps the one it had.
    void SetAcceptor(std::function<bool(Moment)> acceptor) { acceptor_ = std::move(acceptor); }

private:
    void Check(Moment value) const;
    PickerKind kind_;
    Moment value_;
    std::function<bool(Moment)> acceptor_;
};

// A periodic timer keeping the component contract: assigning the value a
// property already has does nothing; a real change ends the running period
// and, if the timer can still run, starts a new full one. When the system
// has no timer, the assignment raises "Not enough timers available" and
// leaves the timer exactly as it was.
class TTimer : public TObject {
public:
    TTimer(std::string name, ITimerEngine& engine, bool enabled, Interval interval);
    ~TTimer() override;

    const std::string& Name() const noexcept { return name_; }
    bool Enabled() const noexcept { return enabled_; }
    Interval GetInterval() const noexcept { return interval_; }
    void SetEnabled(bool enabled);
    void SetInterval(Interval interval);
    void SetOnTimer(std::function<void()> handler);
    // Ends the running period and starts a new full one, even though
    // nothing changed; raises as an assignment does when there is no timer.
    void Restart();
    // The milliseconds that have really passed in the running period,
    // sleep included; 0 when the timer does not run.
    std::uint64_t Elapsed() const;

private:
    void Update(bool enabled, Interval interval, bool hasHandler);
    std::string name_;
    ITimerEngine& engine_;
    bool enabled_;
    Interval interval_;
    std::function<void()> onTimer_;
    ITimerEngine::TimerId running_ = ITimerEngine::kNoTimer;
};

class TTrayIcon : public TObject {
public:
    TTrayIcon(std::string name, std::string hint) : name_(std::move(name)), hint_(std::move(hint)) {}
    const std::string& Name() const noexcept { return name_; }
    const std::string& Hint() const noexcept { return hint_; }
    bool Visible() const noexcept { return true; }
    // The hint may have a second line; the front end shows each change.
    void SetHint(std::string hint) {
        if (hint == hint_) return;
        hint_ = std::move(hint);
        if (observer_) observer_();
    }
    void SetChangedObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    std::string name_;
    std::string hint_;
    std::function<void()> observer_;
};

// A window besides the main one, shown and hidden by the program.
class TFormWindow : public TObject {
public:
    explicit TFormWindow(const layout::WindowRow& row) : caption_(row.caption) {}
    const std::string& Caption() const noexcept { return caption_; }
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible) {
        if (visible == visible_) return;
        visible_ = visible;
        if (observer_) observer_();
    }
    void SetChangedObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    std::string caption_;
    bool visible_ = false;
    std::function<void()> observer_;
};

// Marks that the program draws its controls with the current visual style;
// the manifest of the Windows build carries its effect.
class TXPManifest : public TObject {};

// What a user did to a control, as a front end reports it.
namespace user {
struct Click {};                            // a push button, or the tray icon
struct Check {};                            // a radio button became checked
struct ChooseItem { std::int32_t index; };  // an item of a radio group became checked
struct EditText { std::string text; };      // a field's whole text after an edit
struct PickValue { Moment value; };         // a picker's value after an edit of its shown part
struct KeyPress { char16_t key; };          // a character typed into a field, before it goes in
struct CloseBox {};                         // a window's own close box
} // namespace user
using UserInput = std::variant<user::Click, user::Check, user::ChooseItem, user::EditText, user::PickValue, user::KeyPress,
                               user::CloseBox>;

inline constexpr std::string_view kNotEnoughTimers = "Not enough timers available";
inline constexpr std::string_view kPickerZeroRefused = "You must be in ShowCheckbox mode to set to this date";
inline constexpr std::string_view kPickerNotTaken = "Failed to set calendar date or time";

} // namespace vesperon
