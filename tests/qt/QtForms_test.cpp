// What the Qt views do beyond the form view contract (tests/contract), which this program also runs:
// the widgets drawn for a description, scaling, fonts, Qt's own keys and input, loops and message
// boxes. Runs on the offscreen platform.

#include "QtWait.h"
#include "contract/FormViewContract.h"

#include "platform/qt/forms/QtFormView.h"
#include "platform/qt/forms/QtForms.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <gtest/gtest.h>

namespace quillbox::test {
namespace {

using quillbox::qt::TQtFormView;
using quillbox::qt::test::ProcessEventsUntil;
using TLog = std::vector<std::string>;

// Each test gets a TQtForms of its own; views and loops are built on it.
class QtFormsTest : public ::testing::Test
{
protected:
    qt::TQtForms FForms;
};

// The sample form on the screen, active, with the core's side recording.
class TShownForm
{
public:
    // Events is declared before View, so the log exists before the view is handed a reference to
    // it.
    explicit TShownForm(qt::TQtForms& forms) : View(forms, SampleForm(), Events)
    {
        View.Show();
        // The form must be the active window before any key or click reaches it; the log is then
        // cleared so a test sees only what it caused.
        EXPECT_TRUE(QTest::qWaitForWindowActive(View.Window())) << "the form did not become active";
        Events.Log.clear();
    }

    // Moves the focus and waits for Qt to report the change, then clears the log so the focus
    // event itself is not among the actions checked.
    void Focus(int control)
    {
        View.SetFocus(control);
        EXPECT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == View.Control(control); }));
        Events.Log.clear();
    }

    TFormEventLog Events;
    TQtFormView View;
};

TEST_F(QtFormsTest, DrawsEachControlOfTheDescription)
{
    TFormEventLog events;
    const TQtFormView view(FForms, SampleForm(), events);
    EXPECT_EQ(view.Window()->windowTitle(), QStringLiteral("ﾌｧｲﾙ名を付ける"));
    // Building the view does not show it; Show does.
    EXPECT_FALSE(view.Window()->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(view.Control(KPrompt))->text(), QStringLiteral("ﾌｧｲﾙ名；"));
    EXPECT_NE(qobject_cast<QLineEdit*>(view.Control(KEdit)), nullptr);
    EXPECT_TRUE(qobject_cast<QPushButton*>(view.Control(KOk))->isDefault());
    auto* list = qobject_cast<QComboBox*>(view.Control(KList));
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(1), QStringLiteral("980304(水)"));
    // An index of -1 means no item is selected when the list is first drawn.
    EXPECT_EQ(list->currentIndex(), -1);
    auto* panel = qobject_cast<QFrame*>(view.Control(KPanel));
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(view.Control(KInPanel)->parentWidget(), panel);
    EXPECT_FALSE(qobject_cast<QLabel*>(view.Control(KPicture))->pixmap().isNull());
    EXPECT_FALSE(qobject_cast<QPushButton*>(view.Control(KCancel))->isDefault());
    // Indexes past the last control give nullptr.
    EXPECT_EQ(view.Control(KCancel + 1), nullptr);
    // Only controls that take the focus from the keyboard take it at all.
    EXPECT_EQ(view.Control(KPrompt)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(view.Control(KEdit)->focusPolicy(), Qt::StrongFocus);
}

TEST_F(QtFormsTest, ScalesDesignPixelsToTheScreen)
{
    TFormEventLog events;
    TQtFormView view(FForms, SampleForm(), events);
    const double factor = FForms.Scale().Factor();
    // Design pixels are multiplied by the factor and rounded, e.g. a width of 217 at factor 1.5 is
    // 325.5, which lround makes 326.
    auto scaled = [factor](int design) { return static_cast<int>(std::lround(design * factor)); };
    EXPECT_EQ(view.Control(KEdit)->geometry(), QRect(scaled(24), scaled(24), scaled(217), scaled(23)));
    EXPECT_EQ(view.Control(KEdit)->font().pixelSize(), scaled(15));
    // SetBounds takes design pixels, so the window lands at the scaled position.
    view.SetBounds({100, 50, 300, 260});
    EXPECT_EQ(view.Window()->pos(), QPoint(scaled(100), scaled(50)));
}

TEST_F(QtFormsTest, JapaneseCaptionsGetAFontThatHasTheirCharacters)
{
    const QStringList families = qt::FontFamilies("ＭＳ Ｐゴシック");
    // The offscreen platform has only the fonts installed on the machine, so the message names a
    // package that provides the characters.
    ASSERT_FALSE(families.isEmpty()) << "install a Japanese font (fonts-ipafont-gothic)";
    const QFontMetrics metrics{QFont(families.first())};
    for (const char32_t ch : {U'設', U'定', U'ﾌ', U'ｧ'})
        EXPECT_TRUE(metrics.inFontUcs4(ch));
    const QStringList mincho = qt::FontFamilies("ＭＳ 明朝");
    ASSERT_FALSE(mincho.isEmpty());
    EXPECT_TRUE(QFontMetrics(QFont(mincho.first())).inFontUcs4(U'明'));
}

// Qt's other spellings of the form's keys: the keypad's Enter, Backtab without Shift.
TEST_F(QtFormsTest, EveryWayOfTypingTheFormsKeysIsReported)
{
    // Each key with its modifiers, and the action the form must log for it.
    const struct
    {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Reported;
    } keys[] = {
        {Qt::Key_Enter, Qt::KeypadModifier, "key 1 Enter"},
        {Qt::Key_Backtab, Qt::NoModifier, "key 1 Shift+Tab"},
    };
    TShownForm form(FForms);
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Reported);
        // Focus is set again for each key so that each key starts from a cleared log.
        form.Focus(KEdit);
        QTest::keyClick(form.View.Control(KEdit), static_cast<Qt::Key>(k.Key), k.Modifiers);
        EXPECT_EQ(form.Events.Actions(), TLog{k.Reported});
        // Neither key may move the focus out of the edit box, as Tab would in plain Qt.
        EXPECT_EQ(QApplication::focusWidget(), form.View.Control(KEdit));
    }
}

TEST_F(QtFormsTest, APressOnAButtonFocusesItBeforeTheClickAsOnWindows)
{
    TShownForm form(FForms);
    form.Focus(KList);
    QTest::mouseClick(form.View.Control(KOk), Qt::LeftButton);
    // The press alone must log the focus change, and it must come before the click.
    EXPECT_EQ(form.Events.Actions(), (TLog{"focus 2", "click 2"}));
}

TEST_F(QtFormsTest, SpaceOnTheButtonClicksIt)
{
    TShownForm form(FForms);
    form.Focus(KOk);
    QTest::keyClick(form.View.Control(KOk), Qt::Key_Space);
    EXPECT_EQ(form.Events.Actions(), TLog{"click 2"});
}

TEST_F(QtFormsTest, TextFromTheInputMethodIsTypedText)
{
    TShownForm form(FForms);
    form.Focus(KEdit);
    // Text still being composed must not reach the edit box; only the committed string becomes its
    // text.
    QInputMethodEvent composing(QStringLiteral("かんじ"), {});
    QApplication::sendEvent(form.View.Control(KEdit), &composing);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("漢字"));
    QApplication::sendEvent(form.View.Control(KEdit), &committed);
    EXPECT_EQ(qobject_cast<QLineEdit*>(form.View.Control(KEdit))->text(), QStringLiteral("漢字"));
    ASSERT_FALSE(form.Events.Actions().empty());
    // Only the last action is checked, and it must carry the committed text.
    EXPECT_EQ(form.Events.Actions().back(), "text 1 漢字");
}

TEST_F(QtFormsTest, ALoopRunsUntilItsConditionHolds)
{
    bool outerDone = false;
    bool innerDone = false;
    TLog order;
    // The outer loop's first turn starts an inner loop; the inner must return before the outer can
    // see its condition hold.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] { innerDone = true; });
        FForms.RunLoop([&] { return innerDone; });
        order.push_back("inner returned");
        outerDone = true;
    });
    FForms.RunLoop([&] { return outerDone; });
    order.push_back("outer returned");
    EXPECT_EQ(order, (TLog{"inner returned", "outer returned"}));
}

TEST_F(QtFormsTest, TheErrorBoxIsOwnedAndShowsItsCaptionAndTextUntilClosed)
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool owned = false;
    // Runs once ErrorBox is waiting in its own loop: finds the visible message box, records what
    // it shows, and clicks OK so ErrorBox returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                // A box with a transient parent is owned by another window rather than standing
                // alone.
                owned = box->windowHandle() != nullptr && box->windowHandle()->transientParent() != nullptr;
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            }
        }
    });
    FForms.ErrorBox("quillbox", "表示されているｳｨﾝﾄﾞｳをﾓｰﾀﾞﾙにすることはできません.");
    EXPECT_EQ(title, QStringLiteral("quillbox"));
    EXPECT_EQ(text, QStringLiteral("表示されているｳｨﾝﾄﾞｳをﾓｰﾀﾞﾙにすることはできません."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(owned);
}

TEST_F(QtFormsTest, WhenTheSessionEndsEveryLoopReturnsAndEveryLaterOneAtOnce)
{
    int returned = 0;
    QTimer::singleShot(0, [&] {
        // EndSession is called from inside the inner loop; it must make both the inner and the
        // outer loop return although neither condition ever holds.
        QTimer::singleShot(0, [&] { FForms.EndSession(); });
        FForms.RunLoop([] { return false; });
        ++returned;
    });
    FForms.RunLoop([] { return false; });
    ++returned;
    EXPECT_EQ(returned, 2);
    // After the session ends a new loop returns at once, or this line would never finish.
    FForms.RunLoop([] { return false; });
    EXPECT_TRUE(FForms.SessionEnding());
}

} // namespace
} // namespace quillbox::test
