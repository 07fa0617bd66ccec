#pragma once

// The window's components as the handlers see them: plain objects holding
// the properties the program uses. The model is the one source of truth; a
// front end only mirrors it onto its widgets and reports what the user did.

#include "Layout.h"
#include "Object.h"
#include "TimeArithmetic.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesperon {

class TComponent;

// Window work that may be slow (a window of its own shown or hidden: under
// some window systems that waits for the window manager) held back while a
// command is answered, and done right after the answer has gone: the model
// has changed at once, and only what shows it comes a moment later. Each
// held component's front end is told once, of its state by then.
class ChangeHold {
public:
    bool Holding() const noexcept { return holding_; }
    void Begin() noexcept { holding_ = true; }
    // Keeps a component's change, or work for later, while holding.
    void Keep(const TComponent& changed);
    void Later(std::function<void()> work);
    // Ends holding and does what was held, in the order it came.
    void Release();

private:
    bool holding_ = false;
    std::vector<const TComponent*> changed_;
    std::vector<std::function<void()>> later_;
};

// Something a front end shows: it is told after each change the program
// makes, and mirrors the model onto its widget then.
class TComponent : public TObject {
public:
    void SetChangedObserver(std::function<void()> observer) { observer_ = std::move(observer); }
    // Its changes wait while `hold` holds (for a window of its own).
    void HoldChangesIn(ChangeHold* hold) noexcept { hold_ = hold; }

protected:
    void Changed() const {
        if (hold_ != nullptr && hold_->Holding()) {
            hold_->Keep(*this);
        } else if (observer_) {
            observer_();
        }
    }

private:
    friend class ChangeHold;
    std::function<void()> observer_;
    ChangeHold* hold_ = nullptr;
};

// The model of one control: the properties the handlers use. The user's
// edits come back with the *ByUser setters, which do not tell the front end
// what it already shows.
class TControl : public TComponent {
public:
    // A control starts as the layout table describes it.
    explicit TControl(const layout::ControlRow& row);

    const std::string& Name() const noexcept { return name_; }
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible);

private:
    std::string name_;
    bool visible_;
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

class TTrayIcon : public TComponent {
public:
    TTrayIcon(std::string name, std::string hint) : name_(std::move(name)), hint_(std::move(hint)) {}
    const std::string& Name() const noexcept { return name_; }
    const std::string& Hint() const noexcept { return hint_; }
    // The hint may have a second line.
    void SetHint(std::string hint) {
        if (hint == hint_) return;
        hint_ = std::move(hint);
        Changed();
    }

private:
    std::string name_;
    std::string hint_;
};

// A window besides the main one, shown and hidden by the program.
class TFormWindow : public TComponent {
public:
    explicit TFormWindow(const layout::WindowRow& row) : caption_(row.caption) {}
    const std::string& Caption() const noexcept { return caption_; }
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible) {
        if (visible == visible_) return;
        visible_ = visible;
        Changed();
    }

private:
    std::string caption_;
    bool visible_ = false;
};

// Marks that the program draws its controls with the current visual style;
// the manifest of the Windows build carries its effect.
class TXPManifest : public TObject {};

} // namespace vesperon
