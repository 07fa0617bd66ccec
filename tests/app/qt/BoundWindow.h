#pragma once

#include "CountdownWindow.h"
#include "Dialogs.h"
#include "Fakes.h"
#include "MainWindow.h"
#include "Moments.h"
#include "TForm2.h"
#include "VirtualTime.h"

#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <memory>

namespace vesperon::testing {

// The real window bound to a form whose clock, timers, boxes and exit
// request are fakes: the widgets are driven as a user drives them, and the
// form's state is read back in virtual time. The last countdown's window is
// bound too; the notices go to `notices` unless others are given.
struct BoundWindow {
    enum class Boxes { Recorded, Real };
    explicit BoundWindow(Moment start, Boxes boxes = Boxes::Recorded, INotices* otherNotices = nullptr);
    ~BoundWindow();

    template <typename Widget>
    Widget* Find(const char* name) const {
        return qobject_cast<Widget*>(window.Control(name));
    }

    VirtualTime time;
    RecordingDialogs dialogs;
    qt::QtMessageDialog realMessages;
    qt::QtErrorReport realErrors;
    RecordingSystemExit power;
    RecordingNotices notices;
    RecordingKeepAwake awake;
    qt::MainWindow window;
    qt::CountdownWindow countdown;
    std::unique_ptr<TForm2> form;
    int closes = 0;
};

inline constexpr double kSomeDay = 39360.0 + 100.0;

// What a modal box showed, read while it was open, before OK dismissed it.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString buttonText;
    bool applicationModal = false;
    QPoint centre;
};

// Runs `open`, which opens a modal box; records the box and presses its
// OK button from inside its loop.
SeenBox WhileBoxOpen(const std::function<void()>& open);

} // namespace vesperon::testing
