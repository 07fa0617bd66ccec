#include "TForm2.h"

#include "Error.h"

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

// What the user does reaches the window here and nowhere else: an edit goes
// into the model, and an event that has a handler goes to it through the
// one dispatch point, so a front end decides nothing and compares no
// control's name. The tables say which control's click or key press has a
// handler.
namespace vesperon {
namespace {

struct ClickBinding {
    const TObject* source;
    void (TForm2::*handler)(TObject& Sender);
};

struct KeyBinding {
    const TObject* source;
    void (TForm2::*handler)(TObject& Sender, char16_t& Key);
};

std::array<ClickBinding, 6> Clicks(const TForm2& form) {
    return {{{&form.Button1, &TForm2::Button1Click},
             {&form.Button2, &TForm2::Button2Click},
             {&form.RadioGroup2, &TForm2::RadioGroup2Click},
             {&form.TrayIcon1, &TForm2::TrayIcon1Click},
             {&form.CancelButton, &TForm2::CancelButtonClick},
             {&form.PostponeButton, &TForm2::PostponeButtonClick}}};
}

std::array<KeyBinding, 1> KeyPresses(const TForm2& form) {
    return {{{&form.Edit1, &TForm2::Edit1KeyPress}}};
}

template <typename Binding, std::size_t Count>
std::optional<Binding> Find(const std::array<Binding, Count>& bindings, const TObject& source) {
    const auto found = std::ranges::find(bindings, &source, &Binding::source);
    return found == bindings.end() ? std::nullopt : std::optional<Binding>(*found);
}

template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace

TButton* TForm2::NoticeAnswer(std::string_view key) noexcept {
    for (TButton* answer : NoticeAnswers()) {
        if (answer->Name() == key) return answer;
    }
    return nullptr;
}

void TForm2::ReportFailure(const std::exception& failure) noexcept {
    if (refusal_ != nullptr) {
        if (!*refusal_) *refusal_ = ErrorReportText(failure.what());
        return;
    }
    services_.errors.ShowError(ErrorReportText(failure.what()));
}

bool TForm2::TakesKeyPresses(const TObject& source) const noexcept {
    return Find(KeyPresses(*this), source).has_value();
}

char16_t TForm2::Input(TObject& source, const UserInput& input) noexcept {
    const auto click = [this, &source] {
        if (const auto binding = Find(Clicks(*this), source)) {
            DispatchEvent([this, &binding, &source] { (this->*binding->handler)(source); });
        }
    };
    return std::visit(
        Overloaded{
            [&](const user::Click&) -> char16_t {
                click();
                return 0;
            },
            [&](const user::Check&) -> char16_t {
                if (auto* button = dynamic_cast<TRadioButton*>(&source)) {
                    button->SetCheckedByUser();
                    // The action the hint and the hold name may have changed.
                    ShowArmedHint();
                    KeepAwakeWhileArmed();
                }
                return 0;
            },
            [&](const user::ChooseItem& chosen) -> char16_t {
                // The radio group's click is a change of the chosen item.
                auto* group = dynamic_cast<TRadioGroup*>(&source);
                if (group != nullptr && group->ChooseItemByUser(chosen.index)) click();
                return 0;
            },
            [&](const user::EditText& edited) -> char16_t {
                if (auto* field = dynamic_cast<TEdit*>(&source)) field->SetTextByUser(edited.text);
                return 0;
            },
            [&](const user::PickValue& picked) -> char16_t {
                if (auto* picker = dynamic_cast<TDateTimePicker*>(&source)) {
                    DispatchEvent([picker, &picked] { picker->EditByUser(picked.value); });
                }
                return 0;
            },
            [&](const user::KeyPress& pressed) -> char16_t {
                char16_t key = pressed.key;
                if (const auto binding = Find(KeyPresses(*this), source)) {
                    DispatchEvent([this, &binding, &source, &key] { (this->*binding->handler)(source, key); });
                }
                return key;
            },
            [&](const user::CloseBox&) -> char16_t {
                // Closing the countdown is its Cancel.
                if (&source == &CountdownWindow) {
                    DispatchEvent([this] { CancelButtonClick(CancelButton); });
                }
                return 0;
            },
        },
        input);
}

} // namespace vesperon
