#include "BoundWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace vesperon::testing {

BoundWindow::BoundWindow(Moment start, Boxes boxes, INotices* otherNotices) : time(VirtualTime::At(start)) {
    const bool real = boxes == Boxes::Real;
    IMessageDialog& messages = real ? static_cast<IMessageDialog&>(realMessages) : dialogs;
    IErrorReport& errors = real ? static_cast<IErrorReport&>(realErrors) : dialogs;
    INotices& shownNotices = otherNotices != nullptr ? *otherNotices : notices;
    form = std::make_unique<TForm2>(TForm2Dependencies{time, time, messages, errors, window, power, shownNotices, awake});
    Form2 = form.get();
    window.Bind(*form);
    countdown.Bind(*form);
    window.SetClosedHandler([this] { ++closes; });
}

BoundWindow::~BoundWindow() {
    countdown.Unbind();
    window.Unbind();
    form.reset();
}

SeenBox WhileBoxOpen(const std::function<void()>& open) {
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        poll.stop();
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        const QList<QAbstractButton*> buttons = box->buttons();
        seen.buttons = static_cast<int>(buttons.size());
        if (!buttons.isEmpty()) seen.buttonText = buttons.front()->text();
        seen.applicationModal = box->windowModality() == Qt::ApplicationModal;
        seen.centre = box->frameGeometry().center();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            box->reject();
        }
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

} // namespace vesperon::testing
