// The fields the window starts without showing are made only once they are
// needed: when their control is first shown, when their widget is asked
// for, or when a screen reader comes on. Made late, each must be what it
// would have been at the start: in its place among the children and in the
// tab order, pointed at by its label, and showing the model as it is then.
// The window is read here with findChild, which makes nothing.
#include "BoundWindow.h"
#include "MomentConversion.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

using namespace vesperon;
using vesperon::testing::At;
using vesperon::testing::BoundWindow;
using vesperon::testing::kSomeDay;

namespace {

const QStringList kFields{"DateTimePicker1", "DateTimePicker2", "Edit1", "Edit2", "Edit3"};

// The names of the table's controls in the order the window keeps its
// children, and in the order Tab goes through them.
QStringList ChildOrder(const QWidget& window) {
    QStringList names;
    for (QObject* child : window.children()) {
        if (layout::Find(child->objectName().toStdString()) != nullptr) names << child->objectName();
    }
    return names;
}

QStringList FocusOrder(QWidget& window) {
    QStringList names;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (layout::Find(w->objectName().toStdString()) != nullptr && !names.contains(w->objectName())) {
            names << w->objectName();
        }
    }
    return names;
}

} // namespace

class MainWindowTests : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<BoundWindow> bound_;

    template <typename Widget>
    Widget* Made(const char* name) {
        return bound_->window.findChild<Widget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }

private Q_SLOTS:
    void init() {
        if (QAccessible::isActive()) QSKIP("assistive technology is on: every field is made at the start");
        bound_ = std::make_unique<BoundWindow>(At(kSomeDay, 12, 34, 56, 789));
        bound_->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bound_->window));
    }
    void cleanup() {
        bound_.reset();
        QAccessible::setActive(false);
    }

    void hiddenFieldsAreNotMadeAtTheStart() {
        for (const QString& name : kFields) {
            QWidget* standIn = bound_->window.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
            QVERIFY2(standIn != nullptr, qPrintable(name));
            QVERIFY2(!standIn->isVisible(), qPrintable(name));
            QVERIFY2(qobject_cast<QLineEdit*>(standIn) == nullptr && qobject_cast<QDateTimeEdit*>(standIn) == nullptr,
                     qPrintable(name));
        }
    }

    // What the model took while its field was not made yet is what the
    // field shows once made.
    void aFieldShownIsMadeWithTheModelsValue() {
        const QStringList childrenBefore = ChildOrder(bound_->window);
        const QStringList focusBefore = FocusOrder(bound_->window);
        bound_->form->DateTimePicker1.SetDateTime(At(kSomeDay, 7, 8, 9));
        bound_->form->Edit2.SetText("30");
        QVERIFY(Made<QTimeEdit>("DateTimePicker1") == nullptr);

        bound_->form->DateTimePicker1.SetVisible(true);
        auto* time = Made<QTimeEdit>("DateTimePicker1");
        QVERIFY(time != nullptr);
        QVERIFY(time->isVisible());
        QCOMPARE(time->time(), QTime(7, 8, 9));
        QCOMPARE(Made<QLabel>("Label4")->buddy(), time);
        QVERIFY(Made<QLineEdit>("Edit2") == nullptr); // still hidden, still not made

        bound_->form->Edit2.SetVisible(true);
        auto* minutes = Made<QLineEdit>("Edit2");
        QVERIFY(minutes != nullptr);
        QCOMPARE(minutes->text(), QStringLiteral("30"));
        QCOMPARE(Made<QLabel>("Label7")->buddy(), minutes);

        // In the stand-ins' places.
        QCOMPARE(ChildOrder(bound_->window), childrenBefore);
        QCOMPARE(FocusOrder(bound_->window), focusBefore);
    }

    // A field made late takes what the user types, as one made at the start.
    void aFieldMadeLateReachesTheModel() {
        bound_->form->Edit1.SetVisible(true);
        auto* hours = Made<QLineEdit>("Edit1");
        QVERIFY(hours != nullptr);
        hours->setFocus();
        hours->selectAll();
        QTest::keyClicks(hours, QStringLiteral("4"));
        QCOMPARE(bound_->form->Edit1.Text(), std::string("4"));
    }

    // Until its editor is made, a picker refuses what that editor would clamp.
    void aPickerNotMadeRefusesWhatItsEditorWouldClamp() {
        const Moment before = bound_->form->DateTimePicker2.DateTime();
        QVERIFY_THROWS_EXCEPTION(std::exception, bound_->form->DateTimePicker2.SetDateTime(At(-700000, 0, 0, 0)));
        QCOMPARE(bound_->form->DateTimePicker2.DateTime(), before);
        QVERIFY(Made<QDateTimeEdit>("DateTimePicker2") == nullptr);
    }

    void askingForAFieldMakesIt() {
        QWidget* asked = bound_->window.Control("Edit3");
        QCOMPARE(Made<QLineEdit>("Edit3"), asked);
        QVERIFY(!asked->isVisible());
        // A label asked for points at its field from then on.
        auto* label = qobject_cast<QLabel*>(bound_->window.Control("Label4"));
        QCOMPARE(label->buddy(), Made<QTimeEdit>("DateTimePicker1"));
    }

    // Made in any order, each takes its stand-in's place.
    void fieldsMadeInAnyOrderKeepTheirPlaces() {
        const QStringList childrenBefore = ChildOrder(bound_->window);
        const QStringList focusBefore = FocusOrder(bound_->window);
        bound_->form->Edit3.SetVisible(true);
        bound_->form->DateTimePicker2.SetVisible(true);
        bound_->form->Edit1.SetVisible(true);
        bound_->window.Control("DateTimePicker1");
        bound_->window.Control("Edit2");
        for (const QString& name : kFields) {
            QWidget* field = bound_->window.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
            QVERIFY2(qobject_cast<QLineEdit*>(field) != nullptr || qobject_cast<QDateTimeEdit*>(field) != nullptr,
                     qPrintable(name));
        }
        QCOMPARE(ChildOrder(bound_->window), childrenBefore);
        QCOMPARE(FocusOrder(bound_->window), focusBefore);
    }

    void aScreenReaderComingOnMakesEveryField() {
        QAccessible::setActive(true);
        for (const QString& name : kFields) {
            QWidget* field = bound_->window.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
            QVERIFY2(qobject_cast<QLineEdit*>(field) != nullptr || qobject_cast<QDateTimeEdit*>(field) != nullptr,
                     qPrintable(name));
            QVERIFY2(!field->isVisible(), qPrintable(name));
        }
    }
};

QTEST_MAIN(MainWindowTests)
#include "MainWindowTests.moc"
