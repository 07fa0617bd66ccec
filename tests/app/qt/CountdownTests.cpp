// The last countdown's window and the model of it, in virtual time: it
// comes and goes with the model, is laid out from its table, and its
// buttons and close box answer as the model says.
#include "BoundWindow.h"
#include "DesignFonts.h"
#include "Dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

using namespace vesperon;
using vesperon::testing::At;
using vesperon::testing::BoundWindow;
using vesperon::testing::kSomeDay;

namespace {
enum class Answer { Cancel, Postpone, CloseBox };

// Counts the times a window is shown: the moments Qt tells assistive
// technology that it came into view.
class ShowCounter final : public QObject {
public:
    explicit ShowCounter(QWidget& window) { window.installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        return false;
    }
};
} // namespace
Q_DECLARE_METATYPE(Answer)

class CountdownTests : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<BoundWindow> bound_;

    qt::CountdownWindow& Countdown() { return bound_->countdown; }
    template <typename Widget>
    Widget* In(const char* name) {
        return qobject_cast<Widget*>(Countdown().Control(name));
    }
    QString Main(const char* name) { return qobject_cast<QLabel*>(bound_->window.Control(name))->text(); }
    QString Sentence() { return In<QLabel>("CountdownLabel")->text(); }

    // Shutdown after a typed delay of `seconds`, as the user arms it.
    void ArmDelay(const QString& seconds) {
        QRadioButton* setDelay = bound_->window.Items("RadioGroup2").at(1);
        QTest::mouseClick(setDelay, Qt::LeftButton, {}, QPoint(8, setDelay->height() / 2));
        auto* field = qobject_cast<QLineEdit*>(bound_->window.Control("Edit3"));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, seconds);
        QTest::mouseClick(bound_->window.Control("Button1"), Qt::LeftButton);
        QVERIFY(bound_->form->Timer1.Enabled());
    }
    // The time left the main window shows, in seconds.
    int SecondsLeft() {
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("^(\\d+):(\\d+):(\\d+)$")).match(Main("Label23"));
        if (!shown.hasMatch()) return -1;
        return shown.captured(1).toInt() * 3600 + shown.captured(2).toInt() * 60 + shown.captured(3).toInt();
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(qt::LoadDesignFonts(), 2); }
    void init() {
        bound_ = std::make_unique<BoundWindow>(At(kSomeDay, 22, 58, 0));
        bound_->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bound_->window));
    }
    void cleanup() { bound_.reset(); }

    void comesWithTheModelLaidOutFromItsTable() {
        ArmDelay(QStringLiteral("65"));
        QVERIFY(!Countdown().isVisible());
        bound_->time.Advance(4'000);
        QVERIFY(!Countdown().isVisible());
        bound_->time.Advance(1'000);
        QVERIFY(bound_->form->CountdownWindow.Visible());
        QVERIFY(Countdown().isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&Countdown()));

        QCOMPARE(Countdown().windowTitle(), QStringLiteral("Vesperon"));
        QCOMPARE(Countdown().size(), QSize(layout::kCountdownWindow.clientWidth, layout::kCountdownWindow.clientHeight));
        QCOMPARE(QFontInfo(Countdown().font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(Countdown().font().pixelSize(), layout::kCountdownWindow.font.heightPx);
        for (const layout::ControlRow& row : layout::CountdownControls()) {
            QWidget* widget = Countdown().Control(row.name);
            QVERIFY2(widget != nullptr, row.name.data());
            QCOMPARE(widget->geometry(), QRect(row.left, row.top, row.width, row.height));
            QVERIFY(widget->isVisible());
            if (row.kind == layout::ControlKind::Button) {
                QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), qt::ToQString(row.caption));
            } else {
                QVERIFY(qobject_cast<QLabel*>(widget) != nullptr);
            }
        }
        // Cancel comes first in tab order.
        QCOMPARE(In<QPushButton>("CancelButton")->nextInFocusChain(), In<QPushButton>("PostponeButton"));
        QCOMPARE(In<QPushButton>("PostponeButton")->nextInFocusChain(), &Countdown());
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY2((Countdown().geometry().center() - screenCentre).manhattanLength() <= 1, "not centred");

        // The sentence follows the model each second, and is its own name.
        QCOMPARE(Sentence(), QStringLiteral("The computer will shut down in 0:1:0."));
        for (const char* expected : {"The computer will shut down in 0:0:59.", "The computer will shut down in 0:0:58."}) {
            bound_->time.Advance(1'000);
            QCOMPARE(Sentence(), QString::fromLatin1(expected));
            QCOMPARE(Sentence(), qt::ToQString(bound_->form->CountdownLabel.Caption()));
            QCOMPARE(In<QLabel>("CountdownLabel")->accessibleName(), Sentence());
        }
    }

    // The longest sentence of either action fits the room the table gives it.
    void theSentenceFits() {
        auto* label = In<QLabel>("CountdownLabel");
        const layout::ControlRow& row = layout::CountdownRow("CountdownLabel");
        for (const char* widest : {"The computer will shut down in 0:0:59.", "The computer will restart in 0:0:59.",
                                   "Shutdown in 0:0:59, once a password is given.",
                                   "Restart in 0:0:59, once a password is given."}) {
            const int width = QFontMetrics(label->font()).horizontalAdvance(QString::fromLatin1(widest));
            QVERIFY2(width <= row.width, widest);
        }
    }

    // Above the others, of no window's, and never in the way of typing.
    // Qt's offscreen platform activates every window it shows, so whether
    // the keyboard stays where it was is seen under X, end to end
    // (countdown.py); here, what that rests on.
    void staysOnTopWithoutTakingTheKeyboard() {
        QVERIFY(Countdown().windowFlags().testFlag(Qt::Tool));
        QVERIFY(Countdown().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The buttons must still take a click.
        QVERIFY(!Countdown().windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(Countdown().testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(Countdown().parentWidget() == nullptr);

        ArmDelay(QStringLiteral("30"));
        bound_->time.Advance(1'000);
        QVERIFY(Countdown().isVisible());
        QVERIFY(!Countdown().isModal());
        QCOMPARE(Countdown().windowModality(), Qt::NonModal);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The main window stays as it was: hidden, it is not shown.
        bound_->form->Input(bound_->form->CancelButton, user::Click{});
        QVERIFY(!Countdown().isVisible());
        bound_->window.Hide();
        bound_->form->Input(bound_->form->Button1, user::Click{});
        QVERIFY(Countdown().isVisible());
        QVERIFY(!bound_->window.isVisible());
    }

    // Though it takes no focus, a screen reader speaks it each time it
    // opens: it is a notification whose one plain text, a label of nothing,
    // is the sentence, and it comes into view once per opening, not again
    // while it stays. Qt's offscreen platform has no accessibility bridge,
    // so the events themselves are heard end to end, over AT-SPI
    // (action-warnings.py, countdown-announced).
    void announcedEachTimeItOpens() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&Countdown());
        QVERIFY(window != nullptr);
        QCOMPARE(window->role(), QAccessible::Notification);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Vesperon"));
        QAccessibleInterface* sentence = QAccessible::queryAccessibleInterface(In<QLabel>("CountdownLabel"));
        QCOMPARE(sentence->parent(), window);
        QCOMPARE(sentence->role(), QAccessible::StaticText);

        const ShowCounter counter(Countdown());
        for (int opening = 1; opening <= 2; ++opening) {
            ArmDelay(QStringLiteral("30"));
            QVERIFY(Countdown().isVisible());
            QCOMPARE(counter.shows, opening);
            bound_->time.Advance(3'000);
            QCOMPARE(counter.shows, opening);
            QCOMPARE(sentence->text(QAccessible::Name), Sentence());
            QVERIFY(sentence->relations().isEmpty());
            QTest::mouseClick(In<QPushButton>("CancelButton"), Qt::LeftButton);
            QVERIFY(!Countdown().isVisible());
        }
        // So is every other countdown window, whichever goes first.
        qt::CountdownWindow another;
        { const qt::CountdownWindow gone; }
        QCOMPARE(QAccessible::queryAccessibleInterface(&another)->role(), QAccessible::Notification);
    }

    void answers_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("secondsLeftAfter"); // -1: none shown
        QTest::newRow("Cancel") << Answer::Cancel << false << QStringLiteral("Not Active") << -1;
        QTest::newRow("close box") << Answer::CloseBox << false << QStringLiteral("Not Active") << -1;
        QTest::newRow("Postpone 10 minutes") << Answer::Postpone << true << QStringLiteral("Countdown Active")
                                              << 20 + 600;
    }
    void answers() {
        QFETCH(Answer, answer);
        QFETCH(bool, armed);
        QFETCH(QString, status);
        QFETCH(int, secondsLeftAfter);
        ArmDelay(QStringLiteral("30"));
        bound_->time.Advance(10'000);
        QVERIFY(Countdown().isVisible());
        QCOMPARE(SecondsLeft(), 20);
        switch (answer) {
        case Answer::Cancel: QTest::mouseClick(In<QPushButton>("CancelButton"), Qt::LeftButton); break;
        case Answer::Postpone: QTest::mouseClick(In<QPushButton>("PostponeButton"), Qt::LeftButton); break;
        case Answer::CloseBox: QVERIFY(Countdown().close()); break;
        }
        QCOMPARE(bound_->form->Timer1.Enabled(), armed);
        QCOMPARE(Main("Label20"), status);
        if (secondsLeftAfter < 0) {
            QCOMPARE(Main("Label23"), QStringLiteral("Not Selected"));
        } else {
            QCOMPARE(SecondsLeft(), secondsLeftAfter);
        }
        // Either way the countdown goes and the program goes on.
        QVERIFY(!Countdown().isVisible());
        QVERIFY(!bound_->form->CountdownWindow.Visible());
        QCOMPARE(bound_->closes, 0);
        QVERIFY(bound_->window.isVisible());
        bound_->time.Advance(60'000);
        QVERIFY(bound_->power.requests.empty());
    }

    // Closing the window the model has already hidden answers nothing.
    void closingAHiddenCountdownIsNoAnswer() {
        ArmDelay(QStringLiteral("300"));
        QVERIFY(!Countdown().isVisible());
        Countdown().close();
        QVERIFY(bound_->form->Timer1.Enabled());
        QCOMPARE(Main("Label20"), QStringLiteral("Countdown Active"));
    }
};

QTEST_MAIN(CountdownTests)
#include "CountdownTests.moc"
