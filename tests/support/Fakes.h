#pragma once

#include "ModelInterfaces.h"
#include "TForm2.h"
#include "VirtualTime.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesperon::testing {

// Message boxes that record what they showed. While "open" they can let
// virtual time pass, as a real modal box lets timers fire.
class RecordingDialogs final : public IMessageDialog, public IErrorReport {
public:
    void ShowMessage(std::string_view text) override { Open(messages, text); }
    void ShowError(std::string_view text) override { Open(errors, text); }

    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::function<void()> whileOpen;

private:
    void Open(std::vector<std::string>& log, std::string_view text) {
        log.emplace_back(text);
        if (whileOpen) {
            auto running = std::move(whileOpen); // a box opened meanwhile lets no further time pass
            running();
        }
    }
};

class FakeWindowHost final : public IWindowHost {
public:
    bool IsShown() const override { return shown; }
    void Show() override { shown = true; ++shows; }
    void Hide() override { shown = false; }
    void Close() override { ++closes; shown = false; }

    bool shown = true;
    int shows = 0;
    int closes = 0;
};

class RecordingSystemExit final : public ISystemExit {
public:
    ExitAllowance Permission(ExitFlags flags) override {
        questions.push_back(flags);
        return allowance;
    }
    ExitOutcome RequestSystemExit(ExitFlags flags, Authorization authorization) override {
        requests.push_back(flags);
        authorizations.push_back(authorization);
        if (during) during();
        return outcome;
    }
    std::vector<ExitFlags> questions;
    std::vector<ExitFlags> requests;
    std::vector<Authorization> authorizations; // one per request
    std::function<void()> during; // what happens while the request is under way
    ExitAllowance allowance{};    // what the system says when asked at arming
    ExitOutcome outcome{true, {}};
};

// Notices that are recorded.
class RecordingNotices final : public INotices {
public:
    void ShowNotice(const Notice& notice) override {
        shown.push_back(notice);
        if (whenShown) whenShown();
    }
    void WithdrawNotice() override { ++withdrawals; }
    std::vector<Notice> shown;
    int withdrawals = 0;
    std::function<void()> whenShown;
};

// The system's idle sleep, held off and allowed: what is held now, and
// every call in order; and each wake asked for.
class RecordingKeepAwake final : public IKeepAwake {
public:
    void HoldOffIdleSleep(std::string_view reason) override {
        calls.push_back("hold " + std::string(reason));
        ++holds;
    }
    void RenewHold(std::string_view reason) override {
        calls.push_back(holds == 1 ? "renew " + std::string(reason) : "renew without one hold");
    }
    void AllowIdleSleep() override {
        calls.push_back("allow");
        --holds;
    }
    void WakeAt(std::optional<Instant> when) override { wakes.push_back(when); }
    bool Held() const { return holds > 0; }
    std::vector<std::string> calls;
    int holds = 0; // more than one is a hold taken twice
    std::vector<std::optional<Instant>> wakes; // none: the wake taken back
};

// A window with every outside service faked, in virtual time.
struct FormFixture {
    explicit FormFixture(Moment start);
    explicit FormFixture(VirtualTime start);
    ~FormFixture();

    VirtualTime time;
    RecordingDialogs dialogs;
    FakeWindowHost host;
    RecordingSystemExit power;
    RecordingNotices notices;
    RecordingKeepAwake awake;
    std::unique_ptr<TForm2> form;
};

} // namespace vesperon::testing
