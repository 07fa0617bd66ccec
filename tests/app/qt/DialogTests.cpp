// The message dialog and the error report as the user sees them.
#include "BoundWindow.h"
#include "Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

using namespace vesperon;
using vesperon::testing::At;
using vesperon::testing::BoundWindow;
using vesperon::testing::kSomeDay;
using vesperon::testing::SeenBox;
using vesperon::testing::WhileBoxOpen;

// Each slot opens a real box through WhileBoxOpen and checks the SeenBox it reports. The
// window-driven slots bind with BoundWindow::Boxes::Real, so a message or error from the form
// opens a box that can be seen.
class DialogTests : public QObject {
    Q_OBJECT

private:
    // Clicks the second item of RadioGroup2 at x=8, beside its indicator, halfway down. A failed
    // check here returns only from this helper, not from the test.
    static void ChooseSetDelay(BoundWindow& bound) {
        QRadioButton* item = bound.window.Items("RadioGroup2")[1];
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
        QVERIFY(bound.window.Control("Edit1")->isVisible());
    }

    // These checks are shared by message boxes and error boxes. Ampersands are removed because a
    // button text may carry a mnemonic: "&OK" compares as "OK".
    static void ExpectCommon(const SeenBox& box) {
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("Vesperon"));
        QCOMPARE(box.buttons, 1);
        QCOMPARE(QString(box.buttonText).remove(u'&'), QStringLiteral("OK"));
        QVERIFY(box.applicationModal);
    }

private Q_SLOTS:
    void messageDialog() {
        qt::QtMessageDialog dialog;
        const SeenBox box = WhileBoxOpen([&] { dialog.ShowMessage("Only AlphaNumerical input!"); });
        ExpectCommon(box);
        QCOMPARE(box.text, QStringLiteral("Only AlphaNumerical input!"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        const QPoint screenCentre = QApplication::primaryScreen()->availableGeometry().center();
        // A tolerance of 2 in Manhattan length allows for rounding when a box's size is odd.
        QVERIFY2((box.centre - screenCentre).manhattanLength() <= 2, "the box is centred on the screen");
    }

    void errorReport() {
        qt::QtErrorReport report;
        const SeenBox box = WhileBoxOpen([&] { report.ShowError("Not enough timers available."); });
        ExpectCommon(box);
        QCOMPARE(box.text, QStringLiteral("Not enough timers available."));
        QCOMPARE(box.icon, QMessageBox::Critical);
    }

    // The texts as they reach the boxes from the window, through the one
    // dispatch point: the "." rule applies to errors only.
    void textsFromTheWindow_data() {
        QTest::addColumn<QString>("hours");  // what the hours field holds at Activate
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty field") << "" << "'' is not a valid integer value.";
        QTest::newRow("blank field") << " " << "' ' is not a valid integer value.";
        QTest::newRow("trailing garbage") << "12a" << "'12a' is not a valid integer value.";
        // 2147483648 is one past the largest 32-bit int, so it is rejected although it holds only
        // digits.
        QTest::newRow("out of range") << "2147483648" << "'2147483648' is not a valid integer value.";
    }
    void textsFromTheWindow() {
        QFETCH(QString, hours);
        QFETCH(QString, expected);
        BoundWindow bound(At(kSomeDay, 9, 0, 0), BoundWindow::Boxes::Real);
        bound.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bound.window));
        ChooseSetDelay(bound);
        // The text is set on the form, not typed, so the digit filter never sees it and a blank or
        // a letter can reach Activate.
        bound.form->Edit1.SetText(hours.toStdString());
        const SeenBox box = WhileBoxOpen([&] { QTest::mouseClick(bound.Find<QPushButton>("Button1"), Qt::LeftButton); });
        ExpectCommon(box);
        QCOMPARE(box.text, expected);
        QCOMPARE(box.icon, QMessageBox::Critical);
        // A failed parse leaves Timer1 disabled, so nothing is armed.
        QVERIFY(!bound.form->Timer1.Enabled());
    }

    void digitFilterMessageFromTheWindow() {
        BoundWindow bound(At(kSomeDay, 9, 0, 0), BoundWindow::Boxes::Real);
        bound.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bound.window));
        ChooseSetDelay(bound);
        auto* hours = bound.Find<QLineEdit>("Edit1");
        hours->setFocus();
        // The digit filter counts Return in the hours field as a non-digit, so it shows the
        // message box instead of activating.
        const SeenBox box = WhileBoxOpen([&] { QTest::keyClick(hours, Qt::Key_Return); });
        ExpectCommon(box);
        QCOMPARE(box.text, QStringLiteral("Only AlphaNumerical input!"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        // The key was swallowed, and the field keeps its "0".
        QCOMPARE(hours->text(), QStringLiteral("0"));
    }
};

QTEST_MAIN(DialogTests)
#include "DialogTests.moc"
