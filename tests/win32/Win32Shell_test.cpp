/*
 * Tests the shell service's notify-icon support. ToNativeNotifyIconData turns the program's
 * first-version, narrow-text record into the native NOTIFYICONDATAW. Shell_NotifyIcon adds,
 * changes and removes a real tray icon. Record builds a record with a fixed id, flags and callback
 * message.
 */
#include "TestWindows.h"

#include "platform/win32/Win32Shell.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quillbox::win32::test {

namespace {

TNotifyIconDataA Record(THandle wnd, const std::string& tip)
{
    TNotifyIconDataA data;
    data.cbSize = sizeof data;
    data.hWnd = wnd;
    data.uID = 7;
    // 7 sets the message, icon and tip flags, as the first test's check shows.
    data.uFlags = 7;
    data.uCallbackMessage = 1224;
    data.hIcon = 0;
    // Copies the terminator too. The longest tip below is 63 bytes plus its zero.
    std::memcpy(data.szTip, tip.c_str(), tip.size() + 1);
    return data;
}

} // namespace

TEST(Win32Shell, MapsTheFirstVersionRecordOntoTheNativeOne)
{
    TNotifyIconDataA data = Record(0x1234, "Quillbox");
    data.hIcon = 0x5678;
    // Flags of later versions are not the first version's and stay off.
    data.uFlags = 7 | 0x10;
    const NOTIFYICONDATAW native = ToNativeNotifyIconData(data);
    // The native size is the first version's, so the shell reads no later fields.
    EXPECT_EQ(native.cbSize, static_cast<DWORD>(NOTIFYICONDATAW_V1_SIZE));
    EXPECT_EQ(native.hWnd, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(native.hIcon, reinterpret_cast<HICON>(0x5678));
    EXPECT_EQ(native.uID, 7u);
    // 0x10 lies outside the first version's flags and is dropped.
    EXPECT_EQ(native.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(native.uCallbackMessage, 1224u);
}

TEST(Win32Shell, TipReadsTheSameOnAnyCodePage)
{
    const struct
    {
        const char* Name;
        std::string Tip;
        std::wstring Expected;
    } cases[] = {
        {"the program's tip", "Quillbox", L"Quillbox"},
        {"empty", "", L""},
        {"Japanese", "ｸｲﾙﾎﾞｯｸｽ 常駐中", L"\uFF78\uFF72\uFF99\uFF8E\uFF9E\uFF6F\uFF78\uFF7D \u5E38\u99D0\u4E2D"},
        {"cut inside a character", "Quillbox \xE5\xB8", L"Quillbox \uFFFD"},
        {"the full 63 bytes", std::string(63, 'x'), std::wstring(63, L'x')},
    };
    // The tip is read as UTF-8 whatever the code page. A multibyte character cut short becomes one
    // U+FFFD, and 63 bytes convert without loss.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const NOTIFYICONDATAW native = ToNativeNotifyIconData(Record(1, c.Tip));
        EXPECT_EQ(std::wstring(native.szTip), c.Expected);
    }
}

TEST(Win32Shell, AddsModifiesAndDeletesAnIcon)
{
    TPlatformFixture fixture;
    TRecordingWindow window(fixture.Platform.Windows());
    IShell& shell = fixture.Platform.Shell();
    TNotifyIconDataA data = Record(window.Handle(), "Quillbox");
    // A stock icon from the system, shared, so it needs no destroying.
    data.hIcon = FromUserHandle(::LoadIconW(nullptr, IDI_APPLICATION));
    EXPECT_TRUE(shell.Shell_NotifyIcon(NIM_ADD, data));
    // Only the tip changes; the same window and id then identify the icon for the change and the
    // delete.
    std::strcpy(data.szTip, "changed");
    EXPECT_TRUE(shell.Shell_NotifyIcon(NIM_MODIFY, data));
    EXPECT_TRUE(shell.Shell_NotifyIcon(NIM_DELETE, data));
    // The shell no longer knows the icon.
    EXPECT_FALSE(shell.Shell_NotifyIcon(NIM_MODIFY, data));
}

} // namespace quillbox::win32::test
