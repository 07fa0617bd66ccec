#include "Program.h"

#include "Layout.h"

#include <QCoreApplication>

namespace vesperon::qt {

QIcon ApplicationIcon() {
    QIcon icon;
    for (const char* file : {":/icons/vesperon-32.png", ":/icons/vesperon-48.png", ":/icons/vesperon-64.png"}) {
        icon.addFile(QString::fromLatin1(file));
    }
    return icon;
}

void ConfigureApplication(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("vesperon"));
    QApplication::setApplicationDisplayName(ToQString(layout::kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("vesperon"));
    QApplication::setWindowIcon(ApplicationIcon());
    // The main window's close event ends the program itself (MainWindow's
    // closed handler); a message box closed while the window is in the tray
    // must not.
    application.setQuitOnLastWindowClosed(false);
}

Program::Program() {
    form_ = std::make_unique<TForm2>(TForm2Services{clock_, timers_, messages_, errors_, window_, power_});
    Form2 = form_.get();
    window_.setWindowIcon(ApplicationIcon());
    window_.Bind(*form_);
    window_.SetClosedHandler([] { QCoreApplication::quit(); });

}

void Program::ShowTrayIcon() {
    TForm2& form = *form_;
    tray_ = std::make_unique<TrayIcon>(ApplicationIcon(), ToQString(form.TrayIcon1.Hint()), [&form] {
        form.DispatchEvent([&form] { form.TrayIcon1Click(form.TrayIcon1); });
    });
    tray_->Show();
}

Program::~Program() {
    tray_.reset();
    window_.Unbind();
    form_.reset();
}

void Program::Start() {
    window_.Show();
    // The tray icon follows on the loop's first turn: the window is not
    // kept waiting while the icon docks.
    QMetaObject::invokeMethod(&window_, [this] { ShowTrayIcon(); }, Qt::QueuedConnection);
}

} // namespace vesperon::qt
