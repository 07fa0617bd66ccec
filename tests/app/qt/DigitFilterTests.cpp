// The hours field's digit filter, with real key events.
#include "BoundWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

using namespace vesperon;
using vesperon::testing::At;
using vesperon::testing::BoundWindow;
using vesperon::testing::kSomeDay;

// Registers Qt::Key so it can be a data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Qt::Key)

class DigitFilterTests : public QObject {
    Q_OBJECT

private:
    // A new window is made for every test function and every data row, so no messages carry over
    // from one row to the next.
    std::unique_ptr<BoundWindow> bound_;

    QLineEdit* Field(const QString& name) { return bound_->Find<QLineEdit>(name.toUtf8().constData()); }

private Q_SLOTS:
    // Selects item 1 and calls RadioGroup2Click directly, as a click would, so the hours field is
    // in use. The clipboard is set to "7" so a paste gives a known result: the "seconds Ctrl+V"
    // row turns "0" into "07".
    void init() {
        bound_ = std::make_unique<BoundWindow>(At(kSomeDay, 9, 0, 0));
        bound_->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bound_->window));
        bound_->form->RadioGroup2.SetItemIndex(1);
        bound_->form->RadioGroup2Click(bound_->form->RadioGroup2);
        QApplication::clipboard()->setText(QStringLiteral("7"));
    }
    void cleanup() { bound_.reset(); }

    void key_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");   // what the key types, as the keyboard reports it
        QTest::addColumn<bool>("message");   // "Only AlphaNumerical input!" shown
        QTest::addColumn<QString>("result"); // the field afterwards, from "0" with the caret at its end

        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("digit") << "Edit1" << Qt::Key_5 << none << "5" << false << "05";
        QTest::newRow("keypad digit") << "Edit1" << Qt::Key_9 << int(Qt::KeypadModifier) << "9" << false << "09";
        QTest::newRow("backspace") << "Edit1" << Qt::Key_Backspace << none << "\b" << false << "";
        QTest::newRow("letter") << "Edit1" << Qt::Key_A << none << "a" << true << "0";
        QTest::newRow("capital") << "Edit1" << Qt::Key_A << int(Qt::ShiftModifier) << "A" << true << "0";
        QTest::newRow("minus") << "Edit1" << Qt::Key_Minus << none << "-" << true << "0";
        QTest::newRow("blank") << "Edit1" << Qt::Key_Space << none << " " << true << "0";
        // A digit outside ASCII is refused just like a letter.
        QTest::newRow("non-ASCII digit") << "Edit1" << Qt::Key_unknown << none << QString(QChar(0x0663)) << true << "0";
        QTest::newRow("Enter") << "Edit1" << Qt::Key_Return << none << "\r" << true << "0";
        QTest::newRow("keypad Enter") << "Edit1" << Qt::Key_Enter << int(Qt::KeypadModifier) << "\r" << true << "0";
        QTest::newRow("Escape") << "Edit1" << Qt::Key_Escape << none << "\x1b" << true << "0";
        QTest::newRow("Ctrl+V") << "Edit1" << Qt::Key_V << ctrl << "\x16" << true << "0";
        // The message still comes with an empty text, so Ctrl+V is refused by its key and
        // modifier, not only by the character it reports.
        QTest::newRow("Ctrl+V, no text reported") << "Edit1" << Qt::Key_V << ctrl << "" << true << "0";
        QTest::newRow("Ctrl+A") << "Edit1" << Qt::Key_A << ctrl << "\x01" << true << "0";
        // Keys that type nothing keep their usual effect and show nothing.
        QTest::newRow("Left") << "Edit1" << Qt::Key_Left << none << "" << false << "0";
        // With the caret at the end, Delete has nothing to remove, so "0" stays.
        QTest::newRow("Delete") << "Edit1" << Qt::Key_Delete << none << "" << false << "0";
        QTest::newRow("Shift alone") << "Edit1" << Qt::Key_Shift << int(Qt::ShiftModifier) << "" << false << "0";
        // The other fields take any character.
        QTest::newRow("minutes letter") << "Edit2" << Qt::Key_A << none << "a" << false << "0a";
        QTest::newRow("minutes minus") << "Edit2" << Qt::Key_Minus << none << "-" << false << "0-";
        // The same Ctrl+V that Edit1 refuses pastes the clipboard's "7" into Edit3.
        QTest::newRow("seconds Ctrl+V") << "Edit3" << Qt::Key_V << ctrl << "\x16" << false << "07";
        QTest::newRow("seconds blank") << "Edit3" << Qt::Key_Space << none << " " << false << "0 ";
    }
    void key() {
        QFETCH(QString, field);
        QFETCH(Qt::Key, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, message);
        QFETCH(QString, result);

        QLineEdit* edit = Field(field);
        edit->setFocus();
        edit->end(false);
        // The press and release are built by hand so the reported text can differ from what the
        // key would normally type, for example an empty text for Ctrl+V.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(edit, &release);

        const std::vector<std::string> expected =
            message ? std::vector<std::string>{"Only AlphaNumerical input!"} : std::vector<std::string>{};
        // Every refused key adds exactly one message, and the error report must stay unused.
        QCOMPARE(bound_->dialogs.messages, expected);
        QCOMPARE(edit->text(), result);
        QVERIFY(bound_->dialogs.errors.empty());
    }

    // The same through QTest's own typing, as a user types a whole entry.
    void typedEntry() {
        QLineEdit* hours = Field(QStringLiteral("Edit1"));
        hours->setFocus();
        // Selecting everything first makes the '1' replace the "0".
        hours->selectAll();
        // The 'x' is refused with one message while both digits are kept, giving "12". The form's
        // Edit1 holds the same text as the widget.
        QTest::keyClicks(hours, QStringLiteral("1x2"));
        QCOMPARE(hours->text(), QStringLiteral("12"));
        QCOMPARE(bound_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(bound_->form->Edit1.Text(), std::string("12"));
    }
};

QTEST_MAIN(DigitFilterTests)
#include "DigitFilterTests.moc"
