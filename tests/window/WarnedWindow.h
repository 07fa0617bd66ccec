#pragma once

// A window whose warnings are recorded as they come, in virtual time, and
// the ways the user answers them.
#include "User.h"
#include "Zones.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesperon::testing {

// 1 June 2024 at h:m:s.ms UTC.
inline Moment OnTheDay(int h, int m, int s = 0, int ms = 0) {
    return MomentOfLocalWallMs(testing::UtcInstant(2024, 6, 1, h, m) + s * kSecond + ms);
}

// A window whose warnings are recorded with the real time left when each
// came.
struct WarnedWindow : User {
    // Three quarters of a second past 13:00: past the half, so a second
    // rounded where it should be cut shows.
    WarnedWindow() : User{run}, run(OnTheDay(13, 0, 0, 750)) {
        run.notices.whenShown = [this] { noticeLeft.push_back(RealLeft()); };
        form().CountdownWindow.SetChangedObserver([this] {
            if (form().CountdownWindow.Visible()) countdownLeft.push_back(RealLeft());
        });
    }

    void ArmDelay(std::int64_t ms) {
        deadline = run.time.UtcNow() + ms;
        const auto field = [](std::int64_t part) { return std::to_string(part); };
        SetDelay(field(ms / kHour).c_str(), field(ms % kHour / kMinute).c_str(), field(ms % kMinute / kSecond).c_str());
        Activate();
    }
    std::int64_t RealLeft() { return deadline - run.time.UtcNow(); }
    // Runs to the deadline, checking that nothing comes a millisecond before.
    void ExpectActionAtDeadline() { ExpectFiresIn(RealLeft()); }

    FormFixture run;
    Instant deadline = 0;
    std::vector<std::int64_t> noticeLeft;
    std::vector<std::int64_t> countdownLeft;
};

// How the user answers: a countdown button, the countdown's close box, or
// a notice's action (which the front end reports as that button's click).
enum class Answer { CancelButton, CloseBox, CancelNotice, PostponeButton, PostponeNotice };

inline void Give(WarnedWindow& w, Answer answer) {
    TForm2& form = w.form();
    switch (answer) {
    case Answer::CancelButton: form.Input(form.CancelButton, user::Click{}); break;
    case Answer::CloseBox: form.Input(form.CountdownWindow, user::CloseBox{}); break;
    case Answer::CancelNotice: form.Input(*form.NoticeAnswers()[0], user::Click{}); break;
    case Answer::PostponeButton: form.Input(form.PostponeButton, user::Click{}); break;
    case Answer::PostponeNotice: form.Input(*form.NoticeAnswers()[1], user::Click{}); break;
    }
}

} // namespace vesperon::testing
