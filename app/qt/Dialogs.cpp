#include "Dialogs.h"

#include "Layout.h"

namespace vesperon::qt {
namespace {

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, std::string_view text) {
    auto box = std::make_unique<QMessageBox>(icon, ToQString(layout::kApplicationTitle), ToQString(text),
                                             QMessageBox::Ok);
    // The texts are the program's own words, never markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

} // namespace

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::unique_ptr<QMessageBox> MakeMessageBox(std::string_view text) {
    return MakeBox(QMessageBox::NoIcon, text);
}

std::unique_ptr<QMessageBox> MakeErrorReportBox(std::string_view text) {
    return MakeBox(QMessageBox::Critical, text);
}

void QtMessageDialog::ShowMessage(std::string_view text) {
    MakeMessageBox(text)->exec();
}

void QtErrorReport::ShowError(std::string_view text) {
    MakeErrorReportBox(text)->exec();
}

} // namespace vesperon::qt
