#pragma once

#include "ModelInterfaces.h"

#include <QMessageBox>
#include <QString>

#include <memory>
#include <string_view>

namespace vesperon::qt {

// The two boxes the user can meet. Both are modal to the application and
// captioned with its title; timers go on firing inside their loops. Having
// no parent, Qt centres them on the screen.
std::unique_ptr<QMessageBox> MakeMessageBox(std::string_view text);
std::unique_ptr<QMessageBox> MakeErrorReportBox(std::string_view text);

// The message dialog: the text, no icon, one OK.
class QtMessageDialog final : public IMessageDialog {
public:
    void ShowMessage(std::string_view text) override;
};

// The error report: the text, the error icon, one OK.
class QtErrorReport final : public IErrorReport {
public:
    void ShowError(std::string_view text) override;
};

QString ToQString(std::string_view text);

} // namespace vesperon::qt
