#pragma once

#include "Fakes.h"
#include "TForm2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vesperon::testing {

// Durations in milliseconds, as the window tests write them.
inline constexpr std::int64_t kSecond = 1'000;
inline constexpr std::int64_t kMinute = 60 * kSecond;
inline constexpr std::int64_t kHour = 60 * kMinute;

// A user at the window: every event goes through the window's dispatch
// point, as the front ends send it; and what the user reads off it.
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

    const std::string& Status() { return form().Label20.Caption(); }
    const std::string& TimeLeftText() { return form().Label23.Caption(); }
    std::size_t Requests() const { return fx.power.requests.size(); }
    // The action fires exactly ms from now, not a millisecond before.
    void ExpectFiresIn(std::int64_t ms) {
        fx.time.Advance(ms - 1);
        EXPECT_EQ(Requests(), 0u) << "fired early";
        fx.time.Advance(1);
        EXPECT_EQ(Requests(), 1u) << "not fired on time";
    }
};

} // namespace vesperon::testing
