#include "Program.h"

#include "CountdownNotice.h"
#include "DesignFonts.h"
#include "DesktopEntry.h"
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
    QApplication::setDesktopFileName(DesktopEntryId());
    QApplication::setWindowIcon(ApplicationIcon());
    LoadDesignFonts();
    // The main window's close event ends the program itself (MainWindow's
    // closed handler); a message box closed while the window is in the tray
    // must not.
    application.setQuitOnLastWindowClosed(false);
}

// The system bus is opened only if logind is asked for the hold.
Program::Program() : awake_(QDBusConnection::sessionBus(), [] { return QDBusConnection::systemBus(); }) {
    // One icon, shared by the windows, the tray and the notifications: the
    // application's, once ConfigureApplication has given it one.
    icon_ = QApplication::windowIcon().isNull() ? ApplicationIcon() : QApplication::windowIcon();
    notices_ = std::make_unique<DesktopNotices>(QDBusConnection::sessionBus(), icon_, TrayMessagesOf());
    form_ = std::make_unique<TForm2>(TForm2Dependencies{clock_, timers_, messages_, errors_, window_, power_, *notices_, awake_});
    Form2 = form_.get();
    window_.setWindowIcon(icon_);
    window_.Bind(*form_);
    // Most runs never reach the last minute: its window is made when the
    // model first shows it, on the loop's next turn (binding it takes the
    // model's observer over, which must not happen inside that observer).
    form_->CountdownWindow.SetChangedObserver([this] {
        QMetaObject::invokeMethod(&window_, [this] { MakeCountdown(); }, Qt::QueuedConnection);
    });
    notices_->Bind(*form_);
    window_.SetClosedHandler([] { QCoreApplication::quit(); });
    // The end of the desktop session ends the loop without closing the
    // window: the model disarms then too.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &window_, [this] { form_->Close(); });

}

void Program::ShowTrayIcon() {
    TForm2& form = *form_;
    tray_ = std::make_unique<DesktopTray>(QDBusConnection::sessionBus(), icon_, ToQString(form.TrayIcon1.Hint()),
                                          [&form] { form.Input(form.TrayIcon1, user::Click{}); });
    form.TrayIcon1.SetChangedObserver([this, &form] { tray_->SetHint(ToQString(form.TrayIcon1.Hint())); });
    tray_->Show();
}

TrayMessages Program::TrayMessagesOf() {
    const auto docked = [this] { return tray_ == nullptr ? nullptr : tray_->MessageIcon(); };
    return {
        [docked](const Notice& notice) {
            QSystemTrayIcon* icon = docked();
            if (icon == nullptr) return;
            // The last notice stays until the action is answered or done.
            constexpr int kNormalMs = 10'000;
            constexpr int kUntilWithdrawn = 0;
            icon->showMessage(ToQString(layout::kApplicationTitle), ToQString(notice.text),
                              notice.critical ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
                              notice.critical ? kUntilWithdrawn : kNormalMs);
        },
        [docked] {
            // A message with no title and no text takes the one shown away.
            if (QSystemTrayIcon* icon = docked()) icon->showMessage(QString(), QString());
        },
    };
}

Program::~Program() {
    form_->TrayIcon1.SetChangedObserver({});
    notices_->Unbind();
    form_->CountdownWindow.SetChangedObserver({});
    if (countdown_) countdown_->Unbind();
    tray_.reset();
    window_.Unbind();
    form_.reset();
}

void Program::MakeCountdown() {
    if (countdown_) return;
    countdown_ = std::make_unique<CountdownWindow>();
    countdown_->setWindowIcon(icon_);
    NoticeBesideCountdown(*countdown_, *notices_);
    countdown_->Bind(*form_); // shows it when the model still does
}

void Program::Start() {
    window_.Show();
    // The tray icon follows on the loop's first turn: the window is not
    // kept waiting while the icon docks.
    QMetaObject::invokeMethod(&window_, [this] { ShowTrayIcon(); }, Qt::QueuedConnection);
}

} // namespace vesperon::qt
