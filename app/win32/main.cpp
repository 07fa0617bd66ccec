#include "Application.h"
#include "TrayIcon.h"
#include "Win32Services.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    vesperon::win32::ShellNotify shell;
    vesperon::win32::NativeSystemExit power;
    return vesperon::win32::RunApplication(instance, shell, power);
}
