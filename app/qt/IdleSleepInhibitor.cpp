#include "IdleSleepInhibitor.h"

namespace vesperon::qt {

void IdleSleepInhibitor::HoldOffIdleSleep(std::string_view) {}

void IdleSleepInhibitor::AllowIdleSleep() {}

} // namespace vesperon::qt
