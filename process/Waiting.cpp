#include "Waiting.h"

#include "Error.h"
#include "TimeArithmetic.h"

#include <variant>

namespace vesperon::process {

Waited WaitUntilMet(IWaitCondition& condition, const cli::Arm& arm, std::string_view then, ILineOut& out) {
    // The window's own rule for a delay, asked before the wait rather
    // than after it: a wait of hours must not end in a refusal known from
    // the start. The window still judges the arming when it comes.
    if (const auto* delay = std::get_if<cli::Delay>(&arm.when)) {
        try {
            FieldDelayInterval(delay->hours, delay->minutes, delay->seconds);
        } catch (const Error& refused) {
            return {Waited::Kind::Refused, ErrorReportText(refused.what()), 0};
        }
    }
    if (std::optional<std::string> refusal = condition.Refusal()) return {Waited::Kind::Refused, std::move(*refusal), 0};
    const std::string after = "; then " + std::string(then);
    out.Show(condition.Line() + after);
    while (true) {
        const Step step = condition.Next();
        switch (step.kind) {
        case Step::Kind::Changed:
            out.Show(condition.Line() + after);
            break;
        case Step::Kind::Met:
            out.End(condition.MetLine());
            return {};
        case Step::Kind::Interrupted:
            out.End({});
            return {Waited::Kind::Interrupted, std::string(kStoppedWaiting), step.signal};
        case Step::Kind::Failed:
            out.End({});
            return {Waited::Kind::Refused, step.reason, 0};
        }
    }
}

} // namespace vesperon::process
