// The entry point gives the program the system's real exit request and the
// shell's notification area; the program makes everything else itself.
#include "Application.h"
#include "NativeSystemExit.h"
#include "TrayIcon.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    vesperon::win32::ShellNotify shell;
    vesperon::power::NativeSystemExit power;
    return vesperon::win32::RunApplication(instance, shell, power);
}
