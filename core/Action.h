#pragma once

namespace vesperon {

// What the program does when the time is up.
enum class Action { Shutdown, Restart };

} // namespace vesperon
