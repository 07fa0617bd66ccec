#pragma once

#include "Action.h"
#include "ProgramName.h"

#include <string_view>

// Every sentence and caption the program says outside the layout table, once
// (those that name the warnings' times are made from them in Warnings.h).
// They are shown word for word, so a change here is a change users see.
namespace vesperon {

// The status and the time left.
inline constexpr std::string_view kNotActive = "Not Active";
inline constexpr std::string_view kNotSelected = "Not Selected";
inline constexpr std::string_view kTimeActive = "Time Active";
inline constexpr std::string_view kCountdownActive = "Countdown Active";

// Refusals and messages.
inline constexpr std::string_view kDigitsOnlyMessage = "Only AlphaNumerical input!";
inline constexpr std::string_view kNotEnoughTimers = "Not enough timers available";
inline constexpr std::string_view kPickerZeroRefused = "You must be in ShowCheckbox mode to set to this date";
inline constexpr std::string_view kPickerNotTaken = "Failed to set calendar date or time";
inline constexpr std::string_view kSkippedLocalTime =
    "The chosen time does not exist on that day: the clocks go forward over it";

// Said while armed, when the system has answered that the action needs a
// password: at the end of the status line and of the notices.
inline constexpr std::string_view kAsksPassword = "The system will ask for a password at that time.";
// The end of the last countdown's sentence then ("Shutdown in 0:0:59, once
// a password is given."): the usual sentence with this would not fit its line.
inline constexpr std::string_view kCountdownAfterPassword = ", once a password is given.";

// The two actions, as the tray hint names them ("Shutdown at 23:00") and as
// the warnings say them ("The computer will shut down ...").
constexpr std::string_view ActionName(Action action) {
    return action == Action::Shutdown ? "Shutdown" : "Restart";
}
constexpr std::string_view ActionVerb(Action action) {
    return action == Action::Shutdown ? "shut down" : "restart";
}

} // namespace vesperon
