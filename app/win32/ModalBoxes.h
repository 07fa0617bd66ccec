#pragma once

#include "ModelInterfaces.h"

namespace vesperon::win32 {

// The form's message boxes, passed on to the real ones and counted while
// open. A box runs its own message loop with its handler still running
// beneath it, so no arming from outside (a command handed over by another
// start) may act on the window until it has closed.
class ModalBoxes final : public IMessageDialog, public IErrorReport {
public:
    ModalBoxes(IMessageDialog& messages, IErrorReport& errors) : messages_(messages), errors_(errors) {}
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;
    bool AnyOpen() const noexcept { return open_ > 0; }

private:
    IMessageDialog& messages_;
    IErrorReport& errors_;
    int open_ = 0;
};

} // namespace vesperon::win32
