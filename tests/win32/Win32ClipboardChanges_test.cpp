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
    // The same text copied twice is two changes, so two clips.
    TWin32Clipboard clipboard;
    for (int copy = 0; copy < 2; ++copy) {
        PutFormats({{nullptr, "same"}});
        EXPECT_EQ(Notify(clipboard), Clip("same"));
    }
    EXPECT_EQ(clipboard.RepeatedChanges(), std::uint64_t{0});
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

// Wine's bridge to the X11 clipboard may announce one copy of an X program twice, under two sequence
// numbers: the same owner window and text moments apart are one copy. The same text from another owner,
// or another text, is a copy of its own.
TEST(Win32Clipboard, ACopyAnnouncedAgainIsOneClip)
{
    const TUniqueWindow bridge(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                 ::GetModuleHandleW(nullptr), nullptr));
    auto placeAs = [](HWND owner, const std::string& text) {
        ASSERT_TRUE(::OpenClipboard(owner));
        ::EmptyClipboard();
        ::SetClipboardData(CF_TEXT, Block(text + '\0'));
        ::CloseClipboard();
    };
    TWin32Clipboard clipboard;
    placeAs(bridge.Get(), "from X");
    EXPECT_EQ(Notify(clipboard), Clip("from X"));
    placeAs(bridge.Get(), "from X");
    EXPECT_EQ(Notify(clipboard), KNoClip);
    EXPECT_EQ(clipboard.RepeatedChanges(), std::uint64_t{1});
    placeAs(bridge.Get(), "another text");
    EXPECT_EQ(Notify(clipboard), Clip("another text"));
    placeAs(nullptr, "another text");
    EXPECT_EQ(Notify(clipboard), Clip("another text"));
}

} // namespace quillbox::win32::test
