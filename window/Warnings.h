#pragma once

#include "Controls.h"
#include "CountedWords.h"
#include "ModelInterfaces.h"
#include "Texts.h"
#include "TimeArithmetic.h"

#include <cstdint>
#include <string>
#include <string_view>

// The shutdown or restart closes every program, so the user is told first:
// a notice ten minutes and one minute before (each only when its mark lies
// after the start of the period), and from a minute before a countdown in a
// window of its own. A warning never moves the action: these only say what
// is coming. When a clock change brings both notices at once, the later one
// alone is given.
namespace vesperon {

class Warnings {
public:
    static constexpr std::int64_t kFirstNoticeMs = 10 * 60 * 1'000;
    static constexpr std::int64_t kLastNoticeMs = 60 * 1'000;
    // The countdown's length, and the last minute given when the moment
    // came while nobody watched.
    static constexpr std::int64_t kCountdownMs = 60 * 1'000;
    // How far the countdown's Postpone moves the action.
    static constexpr std::int64_t kPostponeMs = 10 * 60 * 1'000;

    Warnings(IClock& clock, INotices& notices, TFormWindow& countdown, TLabel& sentence)
        : clock_(clock), notices_(notices), countdown_(countdown), sentence_(sentence) {}

    // A new period of msLeft: its warnings start afresh.
    void Begin(std::int64_t msLeft);
    // Gives what has come due with msShown left before the action at `at`;
    // asksPassword: the system will ask for a password then, and the
    // warnings say so.
    void Give(std::int64_t msShown, Action action, Instant at, bool asksPassword);
    // The moment moved to msLeft away: a countdown it has left closes, the
    // warnings already given stand.
    void MomentMoved(std::int64_t msLeft);
    // The period ended: nothing more comes, and what is shown goes.
    void End();

private:
    void WithdrawNotice();

    IClock& clock_;
    INotices& notices_;
    TFormWindow& countdown_;
    TLabel& sentence_;
    bool firstNoticeDue_ = false;
    bool lastNoticeDue_ = false;
    bool noticeShown_ = false;
};

// The words that name those times, made from them.
namespace warning_words {
inline constexpr std::string_view kPostpone = "Postpone ";
inline constexpr std::string_view kCannotPostpone = "The action cannot be postponed: ";
inline constexpr std::string_view kWouldPass = " more would pass the longest time the timer can wait (";
inline constexpr std::string_view kEnd = ").";
// The longest wait, in whole days (49).
inline constexpr std::string_view kLongestWaitDays =
    words::Count<kLongestInterval - kLongestInterval % kMsPerDay, kMsPerDay, words::kDay, words::kDays>::kText;
} // namespace warning_words

inline constexpr std::string_view kFirstNoticeIn = words::kMinutesText<Warnings::kFirstNoticeMs>;
inline constexpr std::string_view kLastNoticeIn = words::kMinutesText<Warnings::kLastNoticeMs>;
// The countdown's and the notices' second answer.
inline constexpr std::string_view kPostponeCaption =
    words::Joined<warning_words::kPostpone, words::kMinutesText<Warnings::kPostponeMs>>::kText;
inline constexpr std::string_view kPostponeTooFar =
    words::Joined<warning_words::kCannotPostpone, words::kMinutesText<Warnings::kPostponeMs>,
                  warning_words::kWouldPass, warning_words::kLongestWaitDays, warning_words::kEnd>::kText;

// "The computer will shut down" (or "restart") and the rest of a warning.
std::string ComputerWill(Action action, std::string_view rest);

} // namespace vesperon
