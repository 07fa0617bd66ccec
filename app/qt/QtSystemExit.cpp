#include "QtSystemExit.h"

#include "SystemExit.h"

namespace vesperon::qt {

ExitOutcome QtSystemExit::RequestSystemExit(ExitFlags flags) {
    const power::ExitResult result = power::RequestSystemExit(flags.value, power::NativeSystemServices());
    return {result.accepted, result.reason};
}

} // namespace vesperon::qt
