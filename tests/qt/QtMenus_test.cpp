// Popup menus: the index chosen, access letters, dismissal.

#include "platform/qt/forms/QtMenus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <string>
#include <vector>

using namespace quillbox;

namespace {

// A key as the keyboard gives it: access letters are matched by the text the key types.
struct TKeyStroke
{
    // The key code, and the text it types, which is what access letters are matched against.
    Qt::Key Key;
    const char* Text;
};

// Sends the press and then the release straight to the widget, without going through the event
// queue.
void Press(QWidget* widget, const TKeyStroke& stroke)
{
    const QString text = QString::fromLatin1(stroke.Text);
    QKeyEvent press(QEvent::KeyPress, stroke.Key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, stroke.Key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST(QtMenusTest, GivesTheChosenIndex)
{
    // Two items carry an access letter after & and the first carries none, so it is reached only
    // with the arrow keys.
    const std::vector<std::string> items = {"設定", "ﾊﾞｰｼｮﾝ情報(&A)", "閉じる(&C)"};
    const struct
    {
        const char* Name;
        std::vector<TKeyStroke> Keys;
        int Chosen;
    } cases[] = {
        {"the access letter of the last item", {{Qt::Key_C, "c"}}, 2},
        {"the access letter of the second item", {{Qt::Key_A, "a"}}, 1},
        {"the first item from the keyboard", {{Qt::Key_Down, ""}, {Qt::Key_Return, "\r"}}, 0},
        {"dismissed", {{Qt::Key_Escape, "\x1b"}}, -1},
    };
    qt::TQtMenus menus;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> shown;
        // The timer fires inside TrackPopupMenu's loop, once the menu is the active popup, and
        // types the case's keys into it.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (const QAction* action : menu->actions())
                shown.push_back(action->text().toStdString());
            for (const TKeyStroke& key : c.Keys)
                Press(menu, key);
        });
        // The chosen item's index, or -1 when the menu is dismissed; the action texts must match
        // the items, & markers included.
        EXPECT_EQ(menus.TrackPopupMenu(items, {40, 30}), c.Chosen);
        EXPECT_EQ(shown, items);
    }
}
