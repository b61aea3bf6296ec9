// The notify-icon operations mapped onto QSystemTrayIcon, and presses on the icon coming back as the
// record's callback message.

#include "QtTestSupport.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtWindows.h"
#include "platform/qt/forms/QtIcons.h"
#include "resources/Icons.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <cstring>
#include <string>
#include <vector>

using namespace quillbox;
using quillbox::qt::test::TRecordingWindow;

namespace {

// The message the shell posts back to the window when the icon is pressed; its value is checked in
// each message received.
constexpr std::uint32_t KCallback = wm::WM_USER + 200;

// Builds a notify-icon record for one window and icon id; strncpy copies at most one byte less
// than szTip holds.
TNotifyIconDataA Record(THandle wnd, std::uint32_t id, std::uint32_t flags, THandle icon, const char* tip)
{
    TNotifyIconDataA data;
    data.cbSize = sizeof data;
    data.hWnd = wnd;
    data.uID = id;
    data.uFlags = flags;
    data.uCallbackMessage = KCallback;
    data.hIcon = icon;
    std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    return data;
}

constexpr std::uint32_t KAll = nif::NIF_MESSAGE | nif::NIF_ICON | nif::NIF_TIP;

// A hidden window that records its messages, and the program's icon, for each test.
class QtShellTest : public testing::Test
{
protected:
    // Each test gets a hidden window whose messages go to FWindow, and an icon made from the
    // program's main icon.
    QtShellTest()
        : FHandle(FWindows.AllocateHWnd(FWindow.Method())),
          FIcon(FIcons.CreateIconFromImage(std::string(resources::MainIcon())))
    {
    }
    ~QtShellTest() override
    {
        // Deletes icon 1 in case a test left it added, before the window it reports to is freed.
        FShell.Shell_NotifyIcon(nim::NIM_DELETE, Record(FHandle, 1, 0, 0, ""));
        FWindows.DeallocateHWnd(FHandle);
        FIcons.DestroyIcon(FIcon);
    }
    QtShellTest(const QtShellTest&) = delete;
    QtShellTest& operator=(const QtShellTest&) = delete;

    // FWindows and FIcons come before FShell, which is built from them; FWindow comes before
    // FHandle, whose initialiser uses FWindow.Method().
    qt::TQtWindows FWindows;
    qt::TQtIcons FIcons;
    qt::TQtShell FShell{FWindows, FIcons};
    TRecordingWindow FWindow;
    THandle FHandle;
    THandle FIcon;
};

} // namespace

TEST_F(QtShellTest, AnswersAsTheShellDoes)
{
    const TNotifyIconDataA data = Record(FHandle, 1, KAll, FIcon, "Quillbox");
    // The results follow the shell's: modifying an icon not yet added fails, adding one twice
    // fails, and deleting one twice fails.
    EXPECT_FALSE(FShell.Shell_NotifyIcon(nim::NIM_MODIFY, data));
    EXPECT_TRUE(FShell.Shell_NotifyIcon(nim::NIM_ADD, data));
    EXPECT_FALSE(FShell.Shell_NotifyIcon(nim::NIM_ADD, data));
    EXPECT_TRUE(FShell.Shell_NotifyIcon(nim::NIM_MODIFY, data));
    EXPECT_TRUE(FShell.Shell_NotifyIcon(nim::NIM_DELETE, data));
    EXPECT_FALSE(FShell.Shell_NotifyIcon(nim::NIM_DELETE, data));
    // Once the icon is deleted no tray icon is left for that window and id.
    EXPECT_EQ(FShell.TrayIcon(FHandle, 1), nullptr);
}

TEST_F(QtShellTest, ShowsTheRecordsIconAndTip)
{
    ASSERT_TRUE(FShell.Shell_NotifyIcon(nim::NIM_ADD, Record(FHandle, 1, KAll, FIcon, "Quillbox")));
    QSystemTrayIcon* icon = FShell.TrayIcon(FHandle, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->toolTip().toStdString(), "Quillbox");
    EXPECT_FALSE(icon->icon().isNull());

    ASSERT_TRUE(FShell.Shell_NotifyIcon(nim::NIM_MODIFY, Record(FHandle, 1, KAll, FIcon, "日本語のヒント")));
    EXPECT_EQ(icon->toolTip().toStdString(), "日本語のヒント");
    // Without NIF_ICON and NIF_TIP the shell keeps what it showed.
    ASSERT_TRUE(FShell.Shell_NotifyIcon(nim::NIM_MODIFY, Record(FHandle, 1, nif::NIF_MESSAGE, 0, "")));
    EXPECT_EQ(icon->toolTip().toStdString(), "日本語のヒント");
    EXPECT_FALSE(icon->icon().isNull());
}

TEST(QtShellTipTest, ATipCutInsideACharacterLosesOnlyThatCharacter)
{
    const struct
    {
        const char* Name;
        std::string Bytes;
        std::string Expected;
    } cases[] = {
        {"ASCII", "Quillbox", "Quillbox"},
        {"whole characters", "あい", "あい"},
        {"one byte of three left", "あい\xe3", "あい"},
        {"two bytes of three left", "あい\xe3\x81", "あい"},
        {"one byte of two left", "caf\xc3", "caf"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The buffer starts zeroed, so the copied bytes are always followed by a zero.
        char tip[64] = {};
        std::memcpy(tip, c.Bytes.data(), c.Bytes.size());
        EXPECT_EQ(qt::TipText(tip).toStdString(), c.Expected);
    }
}

namespace {

// A press on the icon as Qt reports it, and the mouse messages it stands for.
struct TPress
{
    const char* Name;
    QSystemTrayIcon::ActivationReason Reason;
    std::vector<std::uint32_t> Mouse;
};

// Runs the press test once for each activation reason listed below.
class QtShellPressTest : public QtShellTest, public testing::WithParamInterface<TPress>
{
};

} // namespace

TEST_P(QtShellPressTest, ComesBackAsTheCallbackMessage)
{
    const TPress& press = GetParam();
    ASSERT_TRUE(FShell.Shell_NotifyIcon(nim::NIM_ADD, Record(FHandle, 7, KAll, FIcon, "Quillbox")));
    // Raises the signal as Qt does when the icon is pressed.
    emit FShell.TrayIcon(FHandle, 7)->activated(press.Reason);
    // Reported from the event loop, once Qt has finished with the press.
    EXPECT_TRUE(FWindow.Received.empty());
    QCoreApplication::processEvents();
    // Each reason maps to a fixed series of mouse messages, e.g. Trigger to a left down and then a
    // left up; Unknown maps to none.
    ASSERT_EQ(FWindow.Received.size(), press.Mouse.size());
    for (std::size_t i = 0; i < press.Mouse.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i));
        EXPECT_EQ(FWindow.Received[i].Msg, KCallback);
        // The wParam carries the icon's id, and the lParam carries the mouse message.
        EXPECT_EQ(FWindow.Received[i].WParam, 7u);
        EXPECT_EQ(FWindow.Received[i].LParam, press.Mouse[i]);
    }
    // The fixture's destructor deletes only icon 1, so icon 7 is deleted here.
    FShell.Shell_NotifyIcon(nim::NIM_DELETE, Record(FHandle, 7, 0, 0, ""));
}

// Each instantiation is named after its press, such as LeftClick.
INSTANTIATE_TEST_SUITE_P(
    EveryReason, QtShellPressTest,
    testing::Values(TPress{"LeftClick", QSystemTrayIcon::Trigger, {wm::WM_LBUTTONDOWN, wm::WM_LBUTTONUP}},
                    TPress{"RightClick", QSystemTrayIcon::Context, {wm::WM_RBUTTONDOWN, wm::WM_RBUTTONUP}},
                    TPress{"DoubleClick", QSystemTrayIcon::DoubleClick, {wm::WM_LBUTTONDBLCLK}},
                    TPress{"MiddleClick", QSystemTrayIcon::MiddleClick, {wm::WM_MBUTTONDOWN, wm::WM_MBUTTONUP}},
                    TPress{"Unknown", QSystemTrayIcon::Unknown, {}}),
    [](const testing::TestParamInfo<TPress>& press) { return std::string(press.param.Name); });

// A menu command chosen on the press may take the icon away before the release arrives.
TEST_F(QtShellTest, AnIconDeletedOnThePressGetsNoRelease)
{
    ASSERT_TRUE(FShell.Shell_NotifyIcon(nim::NIM_ADD, Record(FHandle, 1, KAll, FIcon, "Quillbox")));
    // The first message deletes the icon, as a command chosen on the press would.
    FWindow.OnMessage = [this](TMessage&) { FShell.Shell_NotifyIcon(nim::NIM_DELETE, Record(FHandle, 1, 0, 0, "")); };
    emit FShell.TrayIcon(FHandle, 1)->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::processEvents();
    // Only the press arrives; the release is not delivered to an icon that no longer exists.
    ASSERT_EQ(FWindow.Received.size(), std::size_t(1));
    EXPECT_EQ(FWindow.Received[0].LParam, wm::WM_LBUTTONDOWN);
    EXPECT_EQ(FShell.TrayIcon(FHandle, 1), nullptr);
}
