/*
 * Tests the menus service's popup. A helper thread finds the popup menu window, reads its item
 * captions and posts keys to it. Meanwhile the test thread sits in TrackPopupMenu and gets back
 * the chosen index.
 */
#include "TestWindows.h"

#include <gtest/gtest.h>

namespace quillbox::win32::test {

namespace {

struct TMenuSeen
{
    std::vector<std::wstring> Captions;
};

// On another thread: waits for the popup menu, reads its items and presses `keys` in it.
TMenuSeen UseMenu(const std::vector<WPARAM>& keys)
{
    TMenuSeen seen;
    // #32768 is the system popup menu class; MN_GETHMENU gives the menu it shows, whose items are
    // then read by position.
    const HWND popup = WaitForWindow(L"#32768");
    if (popup == nullptr)
        return seen;
    const auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t caption[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), caption, 64, MF_BYPOSITION);
        seen.Captions.emplace_back(caption);
    }
    // The keys are posted, so the helper never waits on the thread that is tracking the menu.
    for (const WPARAM key : keys)
        ::PostMessageW(popup, WM_KEYDOWN, key, 0);
    return seen;
}

} // namespace

TEST(Win32Menus, TellsWhichItemWasChosen)
{
    TPlatformFixture fixture;
    // The & marks each item's access letter, so one 'C' key picks the third item.
    const std::vector<std::string> captions = {"設定", "ﾊﾞｰｼｮﾝ情報(&A)", "閉じる(&C)"};
    const struct
    {
        const char* Name;
        std::vector<WPARAM> Keys;
        int Chosen;
    } cases[] = {
        {"the second item", {VK_DOWN, VK_DOWN, VK_RETURN}, 1},
        {"by its access letter", {'C'}, 2},
        {"dismissed", {VK_ESCAPE}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMenuSeen seen;
        // -2 is neither an index nor the -1 that dismissing returns, so a call that never ran
        // fails the check.
        int chosen = -2;
        WhileRunning([&] { seen = UseMenu(c.Keys); },
                     [&] {
                         chosen = fixture.Platform.Menus().TrackPopupMenu(captions, {40, 40});
                     });
        EXPECT_EQ(chosen, c.Chosen);
        // The UTF-8 captions must reach the menu as the same characters, half-width ones included,
        // with their & marks kept.
        EXPECT_EQ(seen.Captions,
                  (std::vector<std::wstring>{L"設定", L"\uFF8A\uFF9E\uFF70\uFF7C\uFF6E\uFF9D情報(&A)", L"閉じる(&C)"}));
    }
}

} // namespace quillbox::win32::test
