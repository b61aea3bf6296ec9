// Which change the capture reads, and when: the change seen at HasText, at most one clip per sequence
// number, another program holding the clipboard or still making its copy, a copy announced twice.
#include "ClipboardContent.h"
#include "ClipboardOwners.h"
#include "TestWindows.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillbox::win32::test {

// The three answers belong to the change HasText saw, whatever the clipboard holds by the time the
// later questions are asked.
TEST(Win32Clipboard, AnswersForTheChangeSeenAtHasText)
{
    const struct
    {
        const char* Name;
        std::vector<TFormat> Seen;
        std::vector<TFormat> Then;
        TAnswer Expected;
    } cases[] = {
        {"a later text", {{nullptr, "first"}}, {{nullptr, "second"}}, Clip("first")},
        {"a later marked text", {{nullptr, "plain"}}, {{nullptr, "secret"}, {KExclude, ""}}, Clip("plain")},
        {"a later plain text after a marked one", {{nullptr, "secret"}, {KIgnore, ""}}, {{nullptr, "plain"}}, KMarked},
        {"emptied later", {{nullptr, "kept"}}, {}, Clip("kept")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWin32Clipboard clipboard;
        PutFormats(c.Seen);
        TAnswer answer;
        answer.HasText = clipboard.HasText();
        PutFormats(c.Then);
        answer.DoNotRecord = clipboard.DoNotRecord();
        if (!answer.DoNotRecord)
            answer.Text = clipboard.GetText();
        EXPECT_EQ(answer, c.Expected);
    }
}

// Notifications queue up behind a busy program: by the time one is answered the clipboard may hold a
// later change, which the later notifications then find again.
TEST(Win32Clipboard, OneSequenceNumberGivesAtMostOneClip)
{
    const struct
    {
        const char* Name;
        std::vector<std::string> Copies;    // each one change, all made before the notifications
        std::vector<TAnswer> Notifications; // one per copy, answered after all of them
        std::uint64_t Repeated;
    } cases[] = {
        {"one change, notified once", {"one"}, {Clip("one")}, 0},
        {"two changes, both notified late", {"one", "two"}, {Clip("two"), KNoClip}, 1},
        {"three changes, all notified late", {"a", "b", "c"}, {Clip("c"), KNoClip, KNoClip}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWin32Clipboard clipboard;
        for (const std::string& copy : c.Copies)
            PutFormats({{nullptr, copy}});
        std::vector<TAnswer> answers;
        for (std::size_t i = 0; i < c.Copies.size(); ++i)
            answers.push_back(Notify(clipboard));
        EXPECT_EQ(answers, c.Notifications);
        EXPECT_EQ(clipboard.RepeatedChanges(), c.Repeated);
        // The next change is taken again.
        PutFormats({{nullptr, "next"}});
        EXPECT_EQ(Notify(clipboard), Clip("next"));
    }
}

TEST(Win32Clipboard, WaitsBrieflyForAnotherHolder)
{
    TWin32Clipboard clipboard;
    PutOnClipboard(CF_TEXT, std::string("held\0", 5));
    {
        THolder holder;
        // Released while the reader retries: well inside its attempts.
        std::thread release([&] {
            ::Sleep(TWin32Clipboard::KOpenPauseMs * 2);
            holder.Release();
        });
        EXPECT_EQ(Notify(clipboard), Clip("held"));
        release.join();
    }
    PutOnClipboard(CF_TEXT, std::string("held again\0", 11));
    {
        // Held throughout: the read gives up rather than freezing the program, and says so.
        THolder holder;
        EXPECT_EQ(Notify(clipboard), KNoClip);
        EXPECT_EQ(clipboard.UnopenedChanges(), std::uint64_t{1});
    }
    // The failed read neither left the clipboard open nor used up the change.
    EXPECT_EQ(Notify(clipboard), Clip("held again"));
}

// Wine lets a second thread open the clipboard for no window while another holds it so: the read
// must still wait for the copy to be finished.
TEST(Win32Clipboard, NeverReadsACopyHalfMade)
{
    TWin32Clipboard clipboard;
    THalfMadeCopy copy("half made", "finished");
    std::thread finish([&] {
        ::Sleep(TWin32Clipboard::KOpenPauseMs * 3);
        copy.Finish();
    });
    const TAnswer answer = Notify(clipboard);
    finish.join();
    EXPECT_EQ(answer, Clip("finished"));
}

namespace {

// A hidden window of a class of the test's own naming, to own the clipboard as another program's would.
TUniqueWindow OwnerWindow(const wchar_t* className)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // Registered once per process; a later fixture finds it registered.
    ::RegisterClassW(&windowClass);
    return TUniqueWindow(::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                           ::GetModuleHandleW(nullptr), nullptr));
}

void PlaceAs(HWND owner, const char* text)
{
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    if (text != nullptr)
        ::SetClipboardData(CF_TEXT, Block(std::string(text) + '\0'));
    ::CloseClipboard();
}

} // namespace

// Wine's bridge to the X11 clipboard may announce one copy of an X program twice, under two sequence
// numbers. Only a change its window places with the text of the change just before, which it placed
// too, is that copy again; any other program's window (on Windows, the OLE clipboard's one hidden
// window per thread) copying the same text twice has made two copies.
TEST(Win32Clipboard, OnlyTheBridgeAnnouncesACopyAgain)
{
    enum TOwner { Bridge, Program, None };
    struct TStep
    {
        TOwner Owner;
        const char* Text; // null for a change that offers no text
        bool Clip;
    };
    const struct
    {
        const char* Name;
        std::vector<TStep> Steps;
    } cases[] = {
        {"the bridge announcing one copy twice", {{Bridge, "x", true}, {Bridge, "x", false}}},
        {"a program copying one text twice", {{Program, "x", true}, {Program, "x", true}}},
        {"the text twice from no window", {{None, "x", true}, {None, "x", true}}},
        {"the bridge's text again from a program", {{Bridge, "x", true}, {Program, "x", true}}},
        {"a program's text again from the bridge", {{Program, "x", true}, {Bridge, "x", true}}},
        {"another text between", {{Bridge, "x", true}, {Bridge, "y", true}, {Bridge, "x", true}}},
        {"a change without text between", {{Bridge, "x", true}, {Bridge, nullptr, false}, {Bridge, "x", true}}},
        {"a repeat is merged once, not again", {{Bridge, "x", true}, {Bridge, "x", false}, {Bridge, "x", true}}},
        {"texts of one size and different bytes", {{Bridge, "ab", true}, {Bridge, "ba", true}}},
    };
    const TUniqueWindow bridge = OwnerWindow(L"__wine_clipboard_manager");
    const TUniqueWindow program = OwnerWindow(L"CLIPBRDWNDCLASS");
    auto window = [&](TOwner owner) {
        return owner == Bridge ? bridge.Get() : owner == Program ? program.Get() : nullptr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWin32Clipboard clipboard;
        std::uint64_t merged = 0;
        for (const TStep& step : c.Steps) {
            PlaceAs(window(step.Owner), step.Text);
            EXPECT_EQ(Notify(clipboard), step.Clip ? Clip(step.Text) : KNoClip);
            merged += step.Clip || step.Text == nullptr ? 0 : 1;
        }
        EXPECT_EQ(clipboard.RepeatedChanges(), merged);
    }
}

// A second announcement comes moments after the first: past the window, the same text from the bridge
// is a new copy of it.
TEST(Win32Clipboard, TheBridgesCopyAgainLaterIsAClip)
{
    const TUniqueWindow bridge = OwnerWindow(L"__wine_clipboard_manager");
    TWin32Clipboard clipboard;
    PlaceAs(bridge.Get(), "x");
    EXPECT_EQ(Notify(clipboard), Clip("x"));
    // Taken after the first announcement was: the window is surely past once this much has gone.
    const ULONGLONG announced = ::GetTickCount64();
    while (::GetTickCount64() - announced <= TWin32Clipboard::KSameCopyWithinMs)
        ::Sleep(10);
    PlaceAs(bridge.Get(), "x");
    EXPECT_EQ(Notify(clipboard), Clip("x"));
}

} // namespace quillbox::win32::test
