#include "Win32Dialogs.h"

#include "Win32Text.h"

namespace vesperon::win32 {

void Win32Dialogs::ShowMessage(std::string_view text) {
    // A message box with no owner window position is centred on the screen.
    MessageBoxW(owner_, Widen(text).c_str(), kApplicationTitle.data(), MB_OK);
}

void Win32Dialogs::ShowError(std::string_view text) {
    MessageBoxW(owner_, Widen(text).c_str(), kApplicationTitle.data(), MB_OK | MB_ICONERROR);
}

} // namespace vesperon::win32
