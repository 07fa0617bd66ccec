// The widgets and the model of the controls: property changes reach the
// widgets, the user's edits reach the model, clicks reach the handlers.
#include "BoundWindow.h"
#include "MomentConversion.h"
#include "TrayIcon.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

using namespace vesperon;
using vesperon::testing::At;
using vesperon::testing::BoundWindow;
using vesperon::testing::kSomeDay;

namespace {
const QStringList kTimeGroup{"Label4", "DateTimePicker1", "DateTimePicker2"};
const QStringList kDelayGroup{"Label5", "Label6", "Label7", "Label8", "Edit1", "Edit2", "Edit3"};
} // namespace

class BindingTests : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<BoundWindow> bound_;
    // 12:34:56.789 on some day, so that cutting to seconds shows.
    const Moment start_ = At(kSomeDay, 12, 34, 56, 789);

    QWidget* W(const char* name) { return bound_->window.Control(name); }
    QString LabelText(const char* name) { return bound_->Find<QLabel>(name)->text(); }
    void Click(const char* name) { QTest::mouseClick(W(name), Qt::LeftButton); }
    void ChooseTrigger(int item) {
        QRadioButton* button = bound_->window.Items("RadioGroup2").at(static_cast<std::size_t>(item));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    bool Shown(const QStringList& names) {
        for (const QString& n : names) {
            if (!W(n.toUtf8().constData())->isVisible()) return false;
        }
        return true;
    }
    bool Hidden(const QStringList& names) {
        for (const QString& n : names) {
            if (W(n.toUtf8().constData())->isVisible()) return false;
        }
        return true;
    }
    void Retype(const char* name, const QString& text) {
        auto* edit = bound_->Find<QLineEdit>(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void init() {
        bound_ = std::make_unique<BoundWindow>(start_);
        bound_->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bound_->window));
    }
    void cleanup() { bound_.reset(); }

    void triggerChoiceSwitchesGroupsAndFillsPickers() {
        QVERIFY(Hidden(kTimeGroup) && Hidden(kDelayGroup));

        ChooseTrigger(0);
        QCOMPARE(bound_->form->RadioGroup2.ItemIndex(), 0);
        QVERIFY(Shown(kTimeGroup));
        QVERIFY(Hidden(kDelayGroup));
        QCOMPARE(bound_->Find<QTimeEdit>("DateTimePicker1")->time(), QTime(12, 34, 56));
        QCOMPARE(bound_->Find<QDateEdit>("DateTimePicker2")->date(), qt::DateOf(kSomeDay));

        ChooseTrigger(1);
        QCOMPARE(bound_->form->RadioGroup2.ItemIndex(), 1);
        QVERIFY(Shown(kDelayGroup));
        QVERIFY(Hidden(kTimeGroup));

        // Each switch back to "Set Time" fills the pickers afresh.
        bound_->time.Advance(3'600'000);
        ChooseTrigger(0);
        QVERIFY(Shown(kTimeGroup));
        QCOMPARE(bound_->Find<QTimeEdit>("DateTimePicker1")->time(), QTime(13, 34, 56));
    }

    void pickedDateAndTimeArmTheInterval() {
        ChooseTrigger(0);
        // Tomorrow at 08:00:00: 19 h 25 min 3.211 s from the clock.
        bound_->Find<QDateEdit>("DateTimePicker2")->setDate(qt::DateOf(kSomeDay + 1));
        bound_->Find<QTimeEdit>("DateTimePicker1")->setTime(QTime(8, 0, 0));
        // Each picker edits its own part: the time picker keeps its date.
        QCOMPARE(qt::TimeOf(bound_->form->DateTimePicker1.DateTime()), QTime(8, 0, 0));
        QCOMPARE(qt::DateOf(bound_->form->DateTimePicker2.DateTime()), qt::DateOf(kSomeDay + 1));
        Click("Button1");
        QVERIFY(bound_->form->Timer1.Enabled());
        // The real distance, to the millisecond.
        QCOMPARE(bound_->form->Timer1.GetInterval(), Interval{(19 * 3600 + 25 * 60 + 4) * 1000 - 789});
        QCOMPARE(LabelText("Label20"), QStringLiteral("Time Active"));
        QVERIFY(bound_->dialogs.errors.empty());
    }

    void typedDelayArmsAndTheCountdownShows() {
        ChooseTrigger(1);
        Retype("Edit1", "1");
        Retype("Edit2", "30");
        Retype("Edit3", "5");
        QCOMPARE(bound_->form->Edit2.Text(), std::string("30"));
        Click("Button1");
        QCOMPARE(bound_->form->Timer1.GetInterval(), Interval{5'405'000});
        QCOMPARE(LabelText("Label20"), QStringLiteral("Countdown Active"));
        // Each display shows what is really left.
        bound_->time.Advance(1'000);
        QCOMPARE(LabelText("Label23"), QStringLiteral("1:30:4"));
        bound_->time.Advance(1'000);
        QCOMPARE(LabelText("Label23"), QStringLiteral("1:30:3"));
        // The hidden tick count never shows.
        QVERIFY(!W("Label25")->isVisible());
    }

    void errorOfAHandlerIsReportedAndNothingArmed() {
        ChooseTrigger(1);
        auto* hours = bound_->Find<QLineEdit>("Edit1");
        hours->setFocus();
        hours->end(false);
        QTest::keyClick(hours, Qt::Key_Backspace);
        QCOMPARE(hours->text(), QString());
        Click("Button1");
        QCOMPARE(bound_->dialogs.errors, (std::vector<std::string>{"'' is not a valid integer value."}));
        QVERIFY(!bound_->form->Timer1.Enabled());
        QCOMPARE(LabelText("Label20"), QStringLiteral("Not Active"));
        // The program goes on: the window still takes events.
        Retype("Edit1", "0");
        Retype("Edit3", "3");
        Click("Button1");
        QVERIFY(bound_->form->Timer1.Enabled());
    }

    void actionChoiceReachesTheModelAndTheRequest() {
        Click("RadioButton2");
        QVERIFY(bound_->form->RadioButton2.Checked());
        QVERIFY(!bound_->form->RadioButton1.Checked());
        ChooseTrigger(1);
        Retype("Edit3", "2");
        Click("Button1");
        bound_->time.Advance(2'000);
        QCOMPARE(bound_->power.requests.size(), std::size_t{1});
        QCOMPARE(bound_->power.requests[0].value, std::uint32_t{0x06}); // reboot, forced
        QCOMPARE(bound_->closes, 1);
    }

    // The title bar's close and Alt+F4 disarm as Cancel does.
    void closingTheWindowWhileArmedDisarms() {
        ChooseTrigger(1);
        Retype("Edit3", "2");
        Click("Button1");
        QVERIFY(bound_->window.close());
        QCOMPARE(bound_->closes, 1);
        QVERIFY(!bound_->form->Timer1.Enabled());
        QCOMPARE(bound_->time.RunningTimers(), std::size_t{0});
        bound_->time.Advance(10'000);
        QVERIFY(bound_->power.requests.empty());
    }

    void cancelClosesWithoutRequest() {
        ChooseTrigger(1);
        Retype("Edit3", "2");
        Click("Button1");
        Click("Button2");
        QCOMPARE(bound_->closes, 1);
        QVERIFY(!bound_->window.isVisible());
        bound_->time.Advance(10'000);
        QVERIFY(bound_->power.requests.empty());
    }

    void modelChangesReachTheWidgets() {
        bound_->form->Label20.SetCaption("Somewhere else entirely");
        QCOMPARE(LabelText("Label20"), QStringLiteral("Somewhere else entirely"));
        QCOMPARE(W("Label20")->size(), W("Label20")->sizeHint());
        bound_->form->Edit2.SetText("17");
        QCOMPARE(bound_->Find<QLineEdit>("Edit2")->text(), QStringLiteral("17"));
        bound_->form->RadioButton2.SetChecked(true);
        QVERIFY(bound_->Find<QRadioButton>("RadioButton2")->isChecked());
        QVERIFY(!bound_->Find<QRadioButton>("RadioButton1")->isChecked());
        bound_->form->RadioGroup2.SetItemIndex(-1);
        QVERIFY(!bound_->window.Items("RadioGroup2")[0]->isChecked());
        bound_->form->DateTimePicker2.SetDateTime(At(kSomeDay + 3, 1, 2, 3));
        QCOMPARE(bound_->Find<QDateEdit>("DateTimePicker2")->date(), qt::DateOf(kSomeDay + 3));
    }

    // A picker refuses 30 December 1899 00:00:00; the refusal is reported
    // and the widget shows the value the model kept.
    void refusedPickerValueIsReportedAndUndone() {
        ChooseTrigger(0);
        auto* time = bound_->Find<QTimeEdit>("DateTimePicker1");
        time->setTime(QTime(0, 0, 1));
        bound_->form->DateTimePicker1.SetDate(0.5); // the epoch's date, keeping 00:00:01
        const Moment before = bound_->form->DateTimePicker1.DateTime();
        QCOMPARE(qt::DateOf(before), QDate(1899, 12, 30));
        time->setTime(QTime(0, 0, 0));
        QCOMPARE(bound_->dialogs.errors,
                 (std::vector<std::string>{"You must be in ShowCheckbox mode to set to this date."}));
        QCOMPARE(bound_->form->DateTimePicker1.DateTime(), before);
        QCOMPARE(time->time(), QTime(0, 0, 1));
    }

    // A date outside the editor's range, which it would quietly clamp, is
    // refused and the model keeps the date the editor shows.
    void aDateTheEditorRefusesLeavesTheModelUnchanged() {
        ChooseTrigger(0);
        auto* date = bound_->Find<QDateEdit>("DateTimePicker2");
        date->setMaximumDate(qt::DateOf(kSomeDay + 30));
        const Moment before = bound_->form->DateTimePicker2.DateTime();
        QVERIFY_THROWS_EXCEPTION(std::exception, bound_->form->DateTimePicker2.SetDateTime(kSomeDay + 400));
        QCOMPARE(bound_->form->DateTimePicker2.DateTime(), before);
        QCOMPARE(date->date(), qt::DateOf(before));
    }

    void trayClickTogglesAndDoubleClickTogglesOnce() {
        int clicks = 0;
        qt::TrayIcon tray(QIcon(), QStringLiteral("Vesperon"), [this, &clicks] {
            ++clicks;
            bound_->form->Input(bound_->form->TrayIcon1, user::Click{});
        });
        QSystemTrayIcon& icon = tray.Icon();
        QCOMPARE(icon.toolTip(), QStringLiteral("Vesperon"));

        Q_EMIT icon.activated(QSystemTrayIcon::Trigger);
        QTRY_COMPARE(clicks, 1);
        QVERIFY(!bound_->window.isVisible());
        Q_EMIT icon.activated(QSystemTrayIcon::Trigger);
        QTRY_COMPARE(clicks, 2);
        QVERIFY(bound_->window.isVisible());

        // A double click: Trigger on the first press; the second press
        // brings Trigger and DoubleClick together.
        Q_EMIT icon.activated(QSystemTrayIcon::Trigger);
        QTRY_COMPARE(clicks, 3);
        Q_EMIT icon.activated(QSystemTrayIcon::Trigger);
        Q_EMIT icon.activated(QSystemTrayIcon::DoubleClick);
        QTest::qWait(50);
        QCOMPARE(clicks, 3);
        QVERIFY(!bound_->window.isVisible());

        // No other mouse action does anything.
        for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
            Q_EMIT icon.activated(reason);
        }
        QTest::qWait(50);
        QCOMPARE(clicks, 3);
        QVERIFY(icon.contextMenu() == nullptr);
    }

    void timersGoOnWhileHidden() {
        ChooseTrigger(1);
        Retype("Edit3", "5");
        Click("Button1");
        bound_->window.Hide();
        bound_->time.Advance(3'000);
        QCOMPARE(LabelText("Label23"), QStringLiteral("0:0:2"));
        bound_->window.Show();
        QVERIFY(bound_->window.isVisible());
    }
};

QTEST_MAIN(BindingTests)
#include "BindingTests.moc"
