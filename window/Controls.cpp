#include "Controls.h"

#include "Error.h"
#include "Texts.h"

#include <utility>

namespace vesperon {

void ChangeHold::Keep(const TComponent& changed) {
    for (const TComponent* kept : changed_) {
        if (kept == &changed) return;
    }
    changed_.push_back(&changed);
}

void ChangeHold::Later(std::function<void()> work) {
    if (!holding_) {
        work();
        return;
    }
    later_.push_back(std::move(work));
}

void ChangeHold::Release() {
    holding_ = false;
    const std::vector<const TComponent*> changed = std::exchange(changed_, {});
    const std::vector<std::function<void()>> later = std::exchange(later_, {});
    for (const TComponent* component : changed) {
        if (component->observer_) component->observer_();
    }
    for (const std::function<void()>& work : later) work();
}

TControl::TControl(const layout::ControlRow& row) : name_(row.name), visible_(row.visible) {}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed();
}

TLabel::TLabel(const layout::ControlRow& row) : TControl(row), caption_(row.caption) {}

void TLabel::SetCaption(std::string caption) {
    if (caption_ == caption) return;
    caption_ = std::move(caption);
    Changed();
}

TEdit::TEdit(const layout::ControlRow& row) : TControl(row), text_(row.caption) {}

void TEdit::SetText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    Changed();
}

TRadioButton::TRadioButton(const layout::ControlRow& row)
    : TControl(row), caption_(row.caption), checked_(row.checked) {}

void TRadioButton::SetChecked(bool checked) {
    if (checked_ == checked) return;
    if (checked) {
        CheckThis(true);
    } else {
        checked_ = false;
        Changed();
    }
}

void TRadioButton::SetCheckedByUser() {
    CheckThis(false);
}

void TRadioButton::CheckThis(bool notify) {
    checked_ = true;
    for (TRadioButton* sibling : siblings_) {
        if (sibling != this && sibling->checked_) {
            sibling->checked_ = false;
            if (notify) sibling->Changed();
        }
    }
    if (notify) Changed();
}

TRadioGroup::TRadioGroup(const layout::ControlRow& row) : TControl(row), caption_(row.caption) {
    for (std::string_view item : row.items) {
        if (!item.empty()) items_.emplace_back(item);
    }
}

void TRadioGroup::SetItemIndex(std::int32_t index) {
    if (itemIndex_ == index) return;
    itemIndex_ = index;
    Changed();
}

bool TRadioGroup::ChooseItemByUser(std::int32_t index) {
    const bool chosen = itemIndex_ != index;
    itemIndex_ = index;
    Changed();
    return chosen;
}

TButton::TButton(const layout::ControlRow& row) : TControl(row), caption_(row.caption) {}

TDateTimePicker::TDateTimePicker(const layout::ControlRow& row, Moment value)
    : TControl(row), kind_(row.kind == layout::ControlKind::DatePicker ? PickerKind::Date : PickerKind::Time),
      value_(value) {}

void TDateTimePicker::Check(Moment value) const {
    // The value 0 is the picker's "no date" marker, which only a picker
    // with a check box may take.
    if (value == 0.0) throw Error(std::string(kPickerZeroRefused), "EDateTimeError");
    if (acceptor_ && !acceptor_(value)) throw Error(std::string(kPickerNotTaken), "EDateTimeError");
}

void TDateTimePicker::SetDateTime(Moment value) {
    Check(value);
    if (value_ == value) return;
    value_ = value;
    Changed();
}

void TDateTimePicker::SetDate(Moment date) {
    SetDateTime(WithDateOf(date, value_));
}

void TDateTimePicker::SetTime(Moment time) {
    SetDateTime(WithDateOf(value_, time));
}

void TDateTimePicker::SetShownPartByUser(Moment edited) {
    const Moment value = kind_ == PickerKind::Time ? WithDateOf(value_, edited) : WithDateOf(edited, value_);
    Check(value);
    value_ = value;
}

void TDateTimePicker::EditByUser(Moment edited) {
    try {
        SetShownPartByUser(edited);
    } catch (...) {
        Changed();
        throw;
    }
    Changed();
}

} // namespace vesperon
