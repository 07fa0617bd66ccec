#pragma once

#include "CommandLine.h"
#include "ModelInterfaces.h"

// A command's --at becomes a date and time in the pickers, as a user would
// set them, and Activate then judges it by the window's own rules. The one
// thing the command leaves open is the day of a time given without a date,
// and that depends on the zone: the window arms a local time at its first
// occurrence, so today's TIME has passed once that instant is not after
// now, and tomorrow's is picked. A TIME equal to now to the second has
// passed (its first millisecond is behind), so it means tomorrow. A local
// time the clocks skip today has no instant; it has passed when the wall
// clock is past it, and otherwise today is picked and the window refuses
// it with its own message.
namespace vesperon {

// The local date and time the pickers are set to for a command's --at:
// the date given, or today or tomorrow by the rule above.
Moment PickerMoment(const cli::ClockTime& time, IClock& clock);

} // namespace vesperon
