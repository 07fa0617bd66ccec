// The entry point gives the program the system's real exit request and the
// shell's notification area, and its arguments; the start does the rest.
#include "CommandStart.h"
#include "NativeSystemExit.h"
#include "TrayIcon.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    vesperon::win32::ShellNotify shell;
    vesperon::power::NativeSystemExit power;
    const auto arguments = vesperon::win32::ProgramArguments();
    return vesperon::win32::RunStart(instance, arguments, VESPERON_VERSION, shell, power);
}
