#pragma once

#include "ModelInterfaces.h"
#include "ProgramName.h"

#include <windows.h>

#include <string_view>

namespace vesperon::win32 {

// The program's title: the caption of its message boxes and of its tray
// icon's balloon (zero-terminated).
inline constexpr const auto& kApplicationTitle = kWideProgramNameText;

// The digit filter's message and the application's error report, as system
// message boxes captioned with the application title.
class Win32Dialogs final : public IMessageDialog, public IErrorReport {
public:
    void SetOwner(HWND owner) { owner_ = owner; }
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;

private:
    HWND owner_ = nullptr;
};

} // namespace vesperon::win32
