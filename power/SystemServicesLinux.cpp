#include "SystemExit.h"
namespace vesperon::power {
SystemServices& NativeSystemServices();
}
