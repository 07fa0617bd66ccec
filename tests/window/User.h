#pragma once

#include "Fakes.h"
#include "TForm2.h"

namespace vesperon::testing {

// A user at the window: every event goes through the window's dispatch
// point, as the front ends send it.
struct User {
    FormFixture& fx;

    TForm2& form() { return *fx.form; }
    void ChooseTrigger(std::int32_t item) { form().Input(form().RadioGroup2, user::ChooseItem{item}); }
    void Activate() { form().Input(form().Button1, user::Click{}); }
    void SetDelay(const char* h, const char* m, const char* s) {
        ChooseTrigger(1);
        form().Input(form().Edit1, user::EditText{h});
        form().Input(form().Edit2, user::EditText{m});
        form().Input(form().Edit3, user::EditText{s});
    }
    void PickMoment(Moment target) {
        ChooseTrigger(0);
        form().Input(form().DateTimePicker2, user::PickValue{target});
        form().Input(form().DateTimePicker1, user::PickValue{target});
    }
    char16_t Type(char16_t key) { return form().Input(form().Edit1, user::KeyPress{key}); }
};

} // namespace vesperon::testing
