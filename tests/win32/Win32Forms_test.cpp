/*
 * Tests the forms service's modal loop and its report boxes on a real Win32 message queue, using
 * the platform fixture and recording window from the shared test header. The loop tests queue
 * probe messages or a quit, run RunLoop with a done predicate and check how many messages were
 * handled before it returned. In the box tests the box call runs on the test thread.
 * WhileRunning's first function finds the dialog on another thread, reads its text and owner, and
 * posts OK so the modal call can return.
 */
#include "TestWindows.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quillbox::win32::test {

namespace {

// A private message number that the recording window counts by value, so it must not collide with
// any message the system sends.
constexpr UINT KProbe = WM_USER + 78;

// What the helper thread saw of the box, returned by value so it can be compared once both threads
// are done.
struct TBoxSeen
{
    std::wstring Text;
    HWND Owner = nullptr;
};

// Waits on another thread for the message box captioned `caption`, reads it and presses OK.
TBoxSeen ReadAndCloseBox(const std::wstring& caption)
{
    TBoxSeen seen;
    // #32770 is the system dialog class that message boxes use. When no box is found, the empty
    // record goes back and the comparisons fail instead of waiting forever.
    const HWND box = WaitForWindow(L"#32770", caption);
    if (box == nullptr)
        return seen;
    // Reads the child with id 0xFFFF, the box's static text, into a buffer of 511 characters plus
    // the terminator.
    wchar_t text[512] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 512);
    seen.Text = text;
    // The owner shows whether the box was tied to the application window or had none. OK is then
    // posted rather than sent, so this thread does not block on the one running the modal loop.
    seen.Owner = ::GetWindow(box, GW_OWNER);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    return seen;
}

} // namespace

TEST(Win32Forms, DoneIsCheckedAfterEveryMessage)
{
    TPlatformFixture fixture;
    TRecordingWindow window(fixture.Platform.Windows());
    // Three probes are queued before the loop starts and the predicate turns true after the
    // second. The third must still wait when RunLoop returns, so done is checked after each
    // dispatched message, not only once the queue is empty.
    for (int i = 0; i < 3; ++i)
        ::PostMessageW(ToHwnd(window.Handle()), KProbe, 0, 0);
    // A modal result set by one message ends the modal loop before the next is handled.
    fixture.Platform.Forms().RunLoop([&] { return window.Count(KProbe) == 2; });
    EXPECT_EQ(window.Count(KProbe), std::size_t{2});
    // Drains the third probe so it cannot reach a later test.
    fixture.Platform.Windows().ProcessMessages();
}

TEST(Win32Forms, AQuitEndsEveryNestedLoop)
{
    TPlatformFixture fixture;
    IForms& forms = fixture.Platform.Forms();
    TRecordingWindow window(fixture.Platform.Windows());
    bool innerEnded = false;
    // The handler posts a quit, then enters a nested loop whose predicate is never true, so only
    // the quit can end it. innerEnded shows control came back, and LoopEndsByItself shows that the
    // outer loop ended too.
    window.OnMessage = [&](TMessage&) {
        ::PostQuitMessage(0);
        forms.RunLoop([] { return false; });
        innerEnded = true;
    };
    ::PostMessageW(ToHwnd(window.Handle()), KProbe, 0, 0);
    EXPECT_TRUE(LoopEndsByItself(forms));
    EXPECT_TRUE(innerEnded);
}

TEST(Win32Forms, WakeUpMakesTheWaitingLoopLook)
{
    TPlatformFixture fixture;
    IForms& forms = fixture.Platform.Forms();
    std::atomic<bool> done = false;
    // The first function runs on another thread. After 20 ms it sets the flag and calls WakeUp,
    // which must make the pumping loop look at its predicate again although no message of its own
    // arrives.
    WhileRunning(
        [&] {
            ::Sleep(20);
            done = true;
            forms.WakeUp();
        },
        [&] { PumpUntil([&] { return done.load(); }); });
    EXPECT_TRUE(done.load());
}

TEST(Win32Forms, ReportsAreMessageBoxesWithTheirExactCaptions)
{
    TPlatformFixture fixture;
    IForms& forms = fixture.Platform.Forms();
    const struct
    {
        const char* Name;
        std::function<void()> Show;
        std::wstring Caption;
        std::wstring Text;
        HWND Owner;
    } cases[] = {
        {"the error report", [&] { forms.ErrorBox("Quillbox", "'DNumber' のﾃﾞｰﾀ型が不正です."); }, L"Quillbox",
         L"'DNumber' の\uFF83\uFF9E\uFF70\uFF80型が不正です.", fixture.Platform.Win32Windows().ApplicationWindow()},
        {"the last-resort report",
         [&] { forms.FatalBox("ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ", "EOutOfMemoryがﾓｼﾞｭｰﾙ quillbox.exe の\n0x1 で発生しました。\nx."); },
         L"\uFF71\uFF8C\uFF9F\uFF98\uFF79\uFF70\uFF7C\uFF6E\uFF9D \uFF74\uFF97\uFF70",
         L"EOutOfMemoryが\uFF93\uFF7C\uFF9E\uFF6D\uFF70\uFF99 quillbox.exe の\n0x1 で発生しました。\nx.", nullptr},
    };
    // The half-width katakana escapes in the expected text are the same characters as the UTF-8
    // source, so the check shows the input reached the box unaltered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBoxSeen seen;
        WhileRunning([&] { seen = ReadAndCloseBox(c.Caption); }, c.Show);
        EXPECT_EQ(seen.Text, c.Text);
        // The error report is owned by the application window, while the last-resort report has no
        // owner.
        EXPECT_EQ(seen.Owner, c.Owner);
    }
}

} // namespace quillbox::win32::test
