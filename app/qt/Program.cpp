#include "Program.h"

#include "DesignFonts.h"
#include "IconPixels.h"
#include "Layout.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

namespace vesperon::qt {

QIcon ApplicationIcon() {
    QIcon icon;
    for (const IconImage& image : kApplicationIconImages) {
        const QImage pixels(image.rgb, image.width, image.height, image.width * 3, QImage::Format_RGB888);
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

void ConfigureApplication(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("vesperon"));
    QApplication::setApplicationDisplayName(ToQString(layout::kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("vesperon"));
    QApplication::setWindowIcon(ApplicationIcon());
    LoadDesignFonts();
    // The main window's close event ends the program itself (MainWindow's
    // closed handler); a message box closed while the window is in the tray
    // must not.
    application.setQuitOnLastWindowClosed(false);
}

Program::Program() {
    form_ = std::make_unique<TForm2>(TForm2Services{clock_, timers_, messages_, errors_, window_, power_, *this});
    Form2 = form_.get();
    // One icon, shared by the window and the tray: the application's, once
    // ConfigureApplication has given it one.
    icon_ = QApplication::windowIcon().isNull() ? ApplicationIcon() : QApplication::windowIcon();
    window_.setWindowIcon(icon_);
    window_.Bind(*form_);
    window_.SetClosedHandler([] { QCoreApplication::quit(); });
    // The end of the desktop session ends the loop without closing the
    // window: the model disarms then too.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &window_, [this] { form_->Close(); });

}

void Program::ShowTrayIcon() {
    TForm2& form = *form_;
    tray_ = std::make_unique<TrayIcon>(icon_, ToQString(form.TrayIcon1.Hint()), [&form] {
        form.Input(form.TrayIcon1, user::Click{});
    });
    form.TrayIcon1.SetChangedObserver([this, &form] { tray_->Icon().setToolTip(ToQString(form.TrayIcon1.Hint())); });
    tray_->Show();
}

Program::~Program() {
    form_->TrayIcon1.SetChangedObserver({});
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
