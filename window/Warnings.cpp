#include "Warnings.h"

namespace vesperon {

std::string ComputerWill(Action action, std::string_view rest) {
    return "The computer will " + std::string(ActionVerb(action)) + " " + std::string(rest);
}

void Warnings::Begin(std::int64_t msLeft) {
    // One given for another moment is taken back.
    firstNoticeDue_ = msLeft > kFirstNoticeMs;
    lastNoticeDue_ = msLeft > kLastNoticeMs;
    WithdrawNotice();
    MomentMoved(msLeft);
}

void Warnings::Give(std::int64_t msShown, Action action, Instant at, bool asksPassword) {
    const auto notice = [&](std::string_view in, bool critical) {
        std::string text =
            ComputerWill(action, "at " + clock_.ShortTimeText(at) + " (in " + std::string(in) + "). Save your work.");
        if (asksPassword) text += " " + std::string(kAsksPassword);
        notices_.ShowNotice({std::move(text), critical});
        noticeShown_ = true;
    };
    if (lastNoticeDue_ && msShown <= kLastNoticeMs) {
        lastNoticeDue_ = false;
        firstNoticeDue_ = false;
        notice(kLastNoticeIn, true);
    } else if (firstNoticeDue_ && msShown <= kFirstNoticeMs) {
        firstNoticeDue_ = false;
        notice(kFirstNoticeIn, false);
    }
    if (msShown <= kCountdownMs) {
        const std::string left = FormatTimeLeft(SplitTimeLeft(msShown));
        sentence_.SetCaption(asksPassword ? std::string(ActionName(action)) + " in " + left +
                                                std::string(kCountdownAfterPassword)
                                          : ComputerWill(action, "in " + left + "."));
        countdown_.SetVisible(true);
    }
}

void Warnings::MomentMoved(std::int64_t msLeft) {
    if (msLeft > kCountdownMs) countdown_.SetVisible(false);
}

void Warnings::End() {
    countdown_.SetVisible(false);
    firstNoticeDue_ = lastNoticeDue_ = false;
    WithdrawNotice();
}

void Warnings::WithdrawNotice() {
    if (!noticeShown_) return;
    notices_.WithdrawNotice();
    noticeShown_ = false;
}

} // namespace vesperon
