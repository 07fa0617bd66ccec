// The realised window against the layout table.
#include "BoundWindow.h"
#include "DesignFonts.h"
#include "Layout.h"
#include "MainWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <algorithm>
#include <string>
#include <vector>

using namespace vesperon;
using vesperon::testing::BoundWindow;

namespace {

QString CaptionOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return {};
}

bool KindMatches(layout::ControlKind kind, QWidget* w) {
    using K = layout::ControlKind;
    switch (kind) {
    case K::Label: return qobject_cast<QLabel*>(w) != nullptr;
    case K::GroupBox:
    case K::RadioGroup: return qobject_cast<QGroupBox*>(w) != nullptr;
    case K::RadioButton: return qobject_cast<QRadioButton*>(w) != nullptr;
    case K::TimePicker: return qobject_cast<QTimeEdit*>(w) != nullptr;
    case K::DatePicker: return qobject_cast<QDateEdit*>(w) != nullptr;
    case K::Edit: return qobject_cast<QLineEdit*>(w) != nullptr;
    case K::Panel: return qobject_cast<QFrame*>(w) != nullptr;
    case K::Button: return qobject_cast<QPushButton*>(w) != nullptr;
    }
    return false;
}

// The width from a label's left edge to the nearest control to its right
// that shares some of its line, or else to its parent's right edge.
int RoomOf(const layout::ControlRow& label) {
    const layout::ControlRow* parent = layout::ParentOf(label);
    int right = parent == nullptr ? layout::kWindow.clientWidth : parent->width;
    for (const layout::ControlRow& other : layout::Controls()) {
        const bool sharesLine = other.top < label.top + label.height && label.top < other.top + other.height;
        if (&other != &label && other.parent == label.parent && sharesLine && other.left > label.left) {
            right = std::min(right, other.left);
        }
    }
    return right - label.left;
}

} // namespace

class LayoutTests : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<BoundWindow> bound_;
    QWidget& Window() { return bound_->window; }

private Q_SLOTS:
    // The program's own fonts, as the program loads them at start.
    void initTestCase() { QCOMPARE(qt::LoadDesignFonts(), 2); }

    void init() {
        bound_ = std::make_unique<BoundWindow>(testing::At(testing::kSomeDay, 9, 0, 0));
        Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window()));
    }
    void cleanup() { bound_.reset(); }

    void window() {
        QCOMPARE(Window().objectName(), QStringLiteral("Form2"));
        QCOMPARE(Window().windowTitle(), QStringLiteral("Vesperon"));
        QCOMPARE(Window().size(), QSize(513, 357));
        QCOMPARE(Window().frameGeometry().topLeft(), QPoint(0, 0));
        QVERIFY(Window().autoFillBackground());
        QCOMPARE(Window().palette().color(QPalette::Window), Window().palette().color(QPalette::Button));
        QCOMPARE(Window().font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(Window().font().pixelSize(), 11);
    }

    void control_data() {
        QTest::addColumn<QString>("name");
        for (const layout::ControlRow& row : layout::Controls()) QTest::newRow(row.name.data()) << qt::ToQString(row.name);
    }
    void control() {
        QFETCH(QString, name);
        const std::string key = name.toStdString();
        const layout::ControlRow& row = *layout::Find(key);
        QWidget* widget = bound_->window.Control(key);
        QVERIFY(widget != nullptr);
        QVERIFY(KindMatches(row.kind, widget));
        QCOMPARE(widget->objectName(), name);

        QWidget* expectedParent = row.parent.empty() ? &Window() : bound_->window.Control(row.parent);
        QCOMPARE(widget->parentWidget(), expectedParent);
        QCOMPARE(widget->pos(), QPoint(row.left, row.top));
        if (row.kind == layout::ControlKind::Label) {
            // Labels size themselves to their text in the font at hand.
            QCOMPARE(widget->size(), widget->sizeHint());
        } else {
            QCOMPARE(widget->size(), QSize(row.width, row.height));
        }

        if (row.kind != layout::ControlKind::TimePicker && row.kind != layout::ControlKind::DatePicker) {
            QCOMPARE(CaptionOf(widget), qt::ToQString(row.caption));
        }
        QCOMPARE(widget->isVisibleTo(&Window()), row.visible);
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) QCOMPARE(radio->isChecked(), row.checked);

        // The font asked for; the system may substitute a missing family.
        const QFont font = widget->font();
        QCOMPARE(font.family(), qt::ToQString(row.font.family));
        QCOMPARE(font.pixelSize(), row.font.heightPx);
        QCOMPARE(font.bold(), row.font.style.bold);
        QCOMPARE(font.italic(), row.font.style.italic);

        const bool tabStop = (widget->focusPolicy() & Qt::TabFocus) != 0;
        if (row.kind != layout::ControlKind::RadioGroup) QCOMPARE(tabStop, row.tabStop);
    }

    // Each label's text fits the room the table gives it, in the font the
    // window was designed in: up to the next control to its right on its
    // line, or to its parent's edge. With a substitute font the prompt ran
    // under the help panel and the help's lines were clipped by its edge.
    void labelsFit() {
        for (const layout::ControlRow& row : layout::Controls()) {
            if (row.kind != layout::ControlKind::Label) continue;
            QWidget* label = bound_->window.Control(row.name);
            if (row.font.family == layout::kWindowFont.family) {
                QCOMPARE(QFontInfo(label->font()).family(), qt::ToQString(row.font.family));
            }
            QVERIFY2(label->width() <= RoomOf(row),
                     qPrintable(QStringLiteral("%1 is %2 px wide, its room %3 px")
                                    .arg(qt::ToQString(row.name)).arg(label->width()).arg(RoomOf(row))));
        }
    }

    // A group's caption sits on its frame line: the line runs through the
    // caption's middle, and the caption breaks it.
    void groupCaptionOnFrameLine() {
        for (const char* name : {"RadioGroup1", "RadioGroup2"}) {
            auto* group = bound_->Find<QGroupBox>(name);
            const QImage image = group->grab().toImage();
            const QColor background = group->palette().color(QPalette::Window);
            const int line = group->fontMetrics().height() / 2;
            QVERIFY2(image.pixelColor(3, line) != background, name);               // the line, left of the caption
            QVERIFY2(image.pixelColor(group->width() - 4, line) != background, name); // and right of it
            QCOMPARE(image.pixelColor(9, line), background);                      // broken by the caption
        }
    }

    // What a screen reader is told each control is called: the table's
    // names, a value's with what it shows now, a field's label pointing at
    // its field.
    void accessibleNames() {
        for (const layout::ControlRow& row : layout::Controls()) {
            if (row.accessibleName.empty()) continue;
            QWidget* widget = bound_->window.Control(row.name);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible != nullptr);
            QCOMPARE(accessible->text(QAccessible::Name),
                     qt::ToQString(layout::AccessibleName(row, CaptionOf(widget).toStdString())));
        }
        QCOMPARE(bound_->Find<QLabel>("Label6")->buddy(), bound_->window.Control("Edit1"));
        QCOMPARE(bound_->Find<QLabel>("Label4")->buddy(), bound_->window.Control("DateTimePicker1"));
        QCOMPARE(bound_->window.Control("Label20")->accessibleName(), QStringLiteral("Status: Not Active"));
        bound_->form->Label20.SetCaption("Countdown Active");
        QCOMPARE(bound_->window.Control("Label20")->accessibleName(), QStringLiteral("Status: Countdown Active"));
    }

    // Without the font files the window keeps Qt's substitute.
    void designFontsMissing() { QCOMPARE(qt::LoadDesignFonts(u"/nonexistent"), 0); }

    void radioGroupItems() {
        const auto& items = bound_->window.Items("RadioGroup2");
        QCOMPARE(items.size(), std::size_t{2});
        QCOMPARE(items[0]->text(), QStringLiteral("Set Time"));
        QCOMPARE(items[1]->text(), QStringLiteral("Set Delay"));
        // One column, nothing chosen, the second item below the first.
        QVERIFY(!items[0]->isChecked() && !items[1]->isChecked());
        QCOMPARE(items[0]->x(), items[1]->x());
        QVERIFY(items[1]->y() >= items[0]->geometry().bottom());
        QVERIFY(QRect(QPoint(0, 0), items[0]->parentWidget()->size()).contains(items[1]->geometry()));
        QVERIFY(bound_->window.Items("RadioGroup1").empty());
    }

    void pickers() {
        auto* time = bound_->Find<QTimeEdit>("DateTimePicker1");
        auto* date = bound_->Find<QDateEdit>("DateTimePicker2");
        QVERIFY(time && date);
        QVERIFY(time->displayFormat().contains(QStringLiteral("ss")));
        QVERIFY(time->displayFormat().contains(u'm'));
        QVERIFY(!time->calendarPopup());
        QCOMPARE(time->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
        QVERIFY(date->calendarPopup());
        QVERIFY(date->displayFormat().contains(QStringLiteral("yyyy")));
        QVERIFY(date->minimumDate() <= QDate(1601, 1, 1));
        QCOMPARE(date->maximumDate(), QDate(9999, 12, 31));
        // The design value until a trigger choice fills them.
        QCOMPARE(time->time(), QTime(20, 4, 48, 474));
        QCOMPARE(date->date(), QDate(2007, 10, 5));
    }

    // Labels lie beneath every control with a window of its own.
    void labelsBeneathControls() {
        const QObjectList& children = Window().children();
        qsizetype lastLabel = -1;
        qsizetype firstControl = children.size();
        for (qsizetype i = 0; i < children.size(); ++i) {
            auto* widget = qobject_cast<QWidget*>(children[i]);
            if (widget == nullptr || layout::Find(widget->objectName().toStdString()) == nullptr) continue;
            if (qobject_cast<QLabel*>(widget)) {
                lastLabel = i;
            } else {
                firstControl = std::min(firstControl, i);
            }
        }
        QVERIFY(lastLabel < firstControl);
    }

    void tabOrder() {
        std::vector<const layout::ControlRow*> rows;
        for (const layout::ControlRow& row : layout::Controls()) {
            if (row.tabOrder != layout::kNoTabStop && row.parent.empty()) rows.push_back(&row);
        }
        std::ranges::sort(rows, {}, &layout::ControlRow::tabOrder);
        QStringList expected;
        for (const layout::ControlRow* row : rows) expected << qt::ToQString(row->name);

        QStringList chain;
        QWidget* w = &Window();
        for (int guard = 0; guard < 200; ++guard) {
            w = w->nextInFocusChain();
            if (w == &Window()) break;
            const QString name = w->objectName();
            if (expected.contains(name) && !chain.contains(name)) chain << name;
        }
        QCOMPARE(chain, expected);
    }

    // At start only the banner, the prompts, the action buttons in their
    // frame, the empty trigger group, the help, the status line and the two
    // push buttons are on screen.
    void startingView() {
        QStringList shown;
        for (const layout::ControlRow& row : layout::Controls()) {
            if (row.parent.empty() && bound_->window.Control(row.name)->isVisible()) shown << qt::ToQString(row.name);
        }
        QCOMPARE(shown, (QStringList{"Label1", "Label2", "Label3", "Label22", "Label23", "Label19", "Label20",
                                     "RadioGroup1", "RadioButton1", "RadioButton2", "RadioGroup2", "Panel1",
                                     "Button1", "Button2"}));
    }
};

QTEST_MAIN(LayoutTests)
#include "LayoutTests.moc"
