#include "app/CaptureQueue.h"

#include "classlib/Exceptions.h"

#include <filesystem>

#include "CaptureFixture.h"
#include "fake/FakeClipWriter.h"
#include "fake/FakeWindows.h"

namespace quillbox::test {
namespace {

using namespace std::string_literals;
using TNames = std::vector<std::string>;

class CaptureQueueTest : public CaptureTest
{
protected:
    // A copy in another program: the clipboard changes, the notification arrives, and the loop that
    // runs at that moment (the main one, or the nested one of a prompt or a confirmation) goes on.
    void Copy(const std::string& text)
    {
        Notify(text);
        Settle();
    }
    // The loop runs until nothing waits: every clip that can be saved now is.
    void Settle()
    {
        while (FWindows.DispatchOne()) {
        }
    }
    // Only the notification: the loop has not run yet.
    void Notify(const std::string& text)
    {
        FClipboard.SetText(text);
        FQueue.ClipChange();
    }

    std::vector<std::string> FReports;
    TFakeWindows FWindows;
    TFakeClipWriter FWriter{FFiles, FWindows};
    TCaptureQueue FQueue{Services(), FWindows, FWriter,
                         [this](const std::exception& e) { FReports.push_back(e.what()); }};
};

TEST_F(CaptureQueueTest, ClipboardWithoutTextLeavesNoTrace)
{
    FClipboard.SetNoText();
    FQueue.ClipChange();
    EXPECT_EQ(FRegistry.KeyCount(), 0u) << "the registry was touched";
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(FClipboard.GetTextCalls(), 0);
}

TEST_F(CaptureQueueTest, CopyMarkedNotToBeRecordedLeavesNoTrace)
{
    // Nothing is stored: a read of the settings would leave the product key behind.
    FClipboard.SetSecret("hunter2");
    FQueue.ClipChange();
    EXPECT_EQ(FRegistry.KeyCount(), 0u) << "the settings were read";
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(FClipboard.GetTextCalls(), 0) << "the secret was read";

    Copy("plain");
    EXPECT_EQ(Clip("980304/1.txt"), "plain");
}

TEST_F(CaptureQueueTest, SavesTheClipboardTextUpToItsFirstZeroByte)
{
    Copy("before\0after"s);
    Copy("");
    EXPECT_EQ(Clip("980304/1.txt"), "before");
    EXPECT_EQ(Clip("980304/2.txt"), "");
}

TEST_F(CaptureQueueTest, EachFileHoldsTheTextThatCausedIt)
{
    SetStyles(0, 1);
    // The clipboard changes again while the user types, without a notification reaching us yet.
    OnPrompt = [this](int showing) {
        if (showing == 1)
            FClipboard.SetText("newer");
    };
    Type({"first"});
    Copy("older");
    EXPECT_EQ(Clip("980304/first.txt"), "older");
}

TEST_F(CaptureQueueTest, CopiesDuringThePromptAreQueuedAndPromptedInOrder)
{
    SetStyles(0, 1);
    OnPrompt = [this](int showing) {
        if (showing == 1) {
            Copy("second");
            Copy("third");
            EXPECT_EQ(FQueue.Pending(), 2u);
        }
        if (showing == 2)
            Copy("fourth");
    };
    Type({"a", "b", "", "d"});
    Copy("first");
    EXPECT_EQ(FPrompts, 4);
    EXPECT_EQ(Clip("980304/a.txt"), "first");
    EXPECT_EQ(Clip("980304/b.txt"), "second");
    EXPECT_EQ(Clip("980304/1.txt"), "third");
    EXPECT_EQ(Clip("980304/d.txt"), "fourth");
    EXPECT_EQ(FQueue.Pending(), 0u);
    EXPECT_TRUE(FReports.empty());
}

TEST_F(CaptureQueueTest, CopyDuringTheConfirmationIsSavedAtOnce)
{
    SetStyles(0, 1);
    ASSERT_EQ(::mkdir("980304", 0777), 0);
    WriteFile("980304/taken.txt", "old");
    OnConfirm = [this] {
        Copy("nested");
        EXPECT_EQ(Clip("980304/inner.txt"), "nested") << "the nested clip waited";
    };
    Type({"taken", "inner"});
    Answer({true});
    Copy("outer");
    EXPECT_EQ(Clip("980304/taken.txt"), "outer");
}

TEST_F(CaptureQueueTest, QueuedClipsStayInOrderWhenOneIsCopiedDuringAQueuedConfirmation)
{
    SetStyles(0, 1);
    ASSERT_EQ(::mkdir("980304", 0777), 0);
    WriteFile("980304/taken.txt", "old");
    OnPrompt = [this](int showing) {
        if (showing == 1) {
            Copy("second");
            Copy("third");
        }
    };
    OnConfirm = [this] { Copy("fourth"); };
    Type({"a", "taken", "c", "d"});
    Answer({true});
    Copy("first");
    EXPECT_EQ(Clip("980304/a.txt"), "first");
    EXPECT_EQ(Clip("980304/taken.txt"), "second");
    EXPECT_EQ(Clip("980304/c.txt"), "third");
    EXPECT_EQ(Clip("980304/d.txt"), "fourth");
}

TEST_F(CaptureQueueTest, ErrorsAreReportedAndTheNextCopyIsSaved)
{
    FFiles.FailCreateDirectory(5);
    Copy("lost");
    EXPECT_EQ(FReports, TNames{"ﾌｧｲﾙへのｱｸｾｽが拒否されました"});
    Copy("kept");
    EXPECT_EQ(Clip("980304/1.txt"), "kept");
}

TEST_F(CaptureQueueTest, FailingQueuedClipDoesNotStopTheOnesBehindIt)
{
    SetStyles(0, 1);
    OnPrompt = [this](int showing) {
        if (showing == 1) {
            Copy("second");
            Copy("third");
        }
        if (showing == 2)
            FFiles.FailWriteAfter(2, 112);
    };
    Type({"a", "b", "c"});
    Copy("first");
    EXPECT_EQ(FReports, TNames{"I/O ｴﾗｰ (112)"});
    EXPECT_EQ(Clip("980304/a.txt"), "first");
    EXPECT_EQ(Clip("980304/c.txt"), "third");
}

TEST_F(CaptureQueueTest, ATypedNameThatCannotBeOpenedIsReportedAndAskedForAgain)
{
    const struct
    {
        const char* Name;
        std::string Typed;
        std::string Error;
    } cases[] = {
        {"too long for a path", std::string(300, 'n'), "不正なﾌｧｲﾙ名です"},
        {"in a missing directory", "missing/name", "不正なﾌｧｲﾙ名です"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FReports.clear();
        FPrompts = 0;
        std::filesystem::remove_all("980304");
        SetStyles(0, 1);
        FFiles.SetMaxPath(200 + Base().size());
        for (const std::string second : {"given", ""}) {
            Type({c.Typed, second});
            Copy("kept");
            EXPECT_TRUE(FNames.empty()) << "the prompt was not asked again";
            EXPECT_EQ(FReports, TNames(FPrompts / 2, c.Error));
        }
        EXPECT_EQ(List("980304"), (TNames{"1.txt", "given.txt"}));
        EXPECT_EQ(Clip("980304/given.txt"), "kept");
        EXPECT_EQ(Clip("980304/1.txt"), "kept");
    }
}

TEST_F(CaptureQueueTest, AQueuedClipKeepsTheDateAndSettingsOfItsCopy)
{
    SetStyles(0, 1);
    FClock.Set({1998, 3, 4, 23, 59, 58, 0});
    OnPrompt = [this](int showing) {
        if (showing != 1)
            return;
        Copy("at 23:59");
        // Midnight passes and the user picks another style while the first prompt is still open.
        FClock.Set({1998, 3, 5, 0, 0, 1, 0});
        SetStyles(2, 0);
    };
    Type({"first", "second"});
    Copy("first");
    Copy("after midnight");
    EXPECT_EQ(Clip("980304/first.txt"), "first");
    EXPECT_EQ(Clip("980304/second.txt"), "at 23:59");
    EXPECT_EQ(Clip("98年03月05日/1.txt"), "after midnight");
}

TEST_F(CaptureQueueTest, TheNotificationReturnsBeforeTheClipIsSaved)
{
    // The prompt must not hold the notification: it is shown from the loop, after the handler returned.
    SetStyles(0, 1);
    Type({"named"});
    Notify("text");
    EXPECT_EQ(FPrompts, 0);
    EXPECT_EQ(FQueue.Pending(), 1u);
    EXPECT_TRUE(List().empty());
    Settle();
    EXPECT_EQ(FPrompts, 1);
    EXPECT_EQ(Clip("980304/named.txt"), "text");
    // The message it posted is spent: dispatching again saves nothing twice.
    FWindows.ProcessMessages();
    EXPECT_EQ(List("980304"), TNames{"named.txt"});
}

// A disk that takes its time holds neither the loop nor a copy: the loop runs on while the bytes are
// written, the copies made meanwhile are taken and wait, and nothing has a name before its bytes are on
// the disk.
TEST_F(CaptureQueueTest, WhileTheDiskHoldsAWriteTheLoopRunsOnAndCopiesWaitInOrder)
{
    FWriter.Stalled = true;
    Copy("first");
    Copy("second");
    Copy("third");
    EXPECT_EQ(FQueue.Writing(), 1u);
    EXPECT_EQ(FQueue.Pending(), 2u);
    EXPECT_TRUE(List("980304").empty()) << "a clip was named before its bytes were on the disk";

    FWriter.Stalled = false;
    FWriter.Release();
    Settle();
    EXPECT_EQ(List("980304"), (TNames{"1.txt", "2.txt", "3.txt"}));
    EXPECT_EQ(Clip("980304/1.txt"), "first");
    EXPECT_EQ(Clip("980304/3.txt"), "third");
    EXPECT_EQ(FQueue.Pending() + FQueue.Writing(), 0u);
}

TEST_F(CaptureQueueTest, WithoutAQueueEachClipIsBegunInItsNotification)
{
    FWindows.RefusePosts = true;
    Notify("at once");
    EXPECT_EQ(FQueue.Pending(), 0u);
    EXPECT_EQ(FQueue.Writing(), 1u);
    Settle();
    EXPECT_EQ(Clip("980304/1.txt"), "at once");
}

TEST_F(CaptureQueueTest, FlushSavesWhatTheEndedLoopLeftWaiting)
{
    FQueue.Hold();
    Copy("first");
    Notify("second");
    EXPECT_EQ(FQueue.Pending(), 2u);
    // No loop runs again: Flush waits for the disk itself.
    FWriter.Stalled = true;
    FQueue.Flush();
    EXPECT_EQ(Clip("980304/1.txt"), "first");
    EXPECT_EQ(Clip("980304/2.txt"), "second");
}

TEST_F(CaptureQueueTest, SessionEndSavesEveryClipNotYetWrittenUnderANumberAndNothingTwice)
{
    SetStyles(0, 1);
    ASSERT_EQ(::mkdir("980304", 0777), 0);
    WriteFile("980304/taken.txt", "old");
    // The outer clip waits at its confirmation, a clip copied then waits at its own prompt, and one
    // more waits in the queue when the session ends.
    OnConfirm = [this] { Copy("nested"); };
    OnPrompt = [this](int showing) {
        if (showing == 2) {
            Copy("queued");
            FQueue.EndSession();
            EXPECT_EQ(List("980304"), (TNames{"1.txt", "2.txt", "3.txt", "taken.txt"}));
        }
    };
    Type({"taken", "typed"});
    Answer({true});
    Copy("outer");
    EXPECT_EQ(Clip("980304/1.txt"), "outer");
    EXPECT_EQ(Clip("980304/2.txt"), "nested");
    EXPECT_EQ(Clip("980304/3.txt"), "queued");
    EXPECT_EQ(Clip("980304/taken.txt"), "old") << "a clip the session end saved was written again";
    EXPECT_FALSE(Exists("980304/typed.txt"));
    Copy("after the end");
    EXPECT_EQ(List("980304").size(), 4u);
    EXPECT_TRUE(FReports.empty());
}

// The session end waits for the clip being written, and names it in its turn, before the ones behind it;
// a disk that does not finish in time leaves that clip absent, never partial.
TEST_F(CaptureQueueTest, SessionEndNamesTheClipsBeingWrittenWhenTheDiskFinishesInTime)
{
    const struct
    {
        const char* Name;
        bool DiskFinishes;
        TNames Files;
    } cases[] = {
        {"the disk finishes", true, {"1.txt", "2.txt"}},
        {"the disk never finishes", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all("980304");
        TFakeClipWriter writer{FFiles, FWindows};
        TCaptureQueue queue{Services(), FWindows, writer,
                            [this](const std::exception& e) { FReports.push_back(e.what()); }};
        writer.Stalled = true;
        writer.NeverFinishes = !c.DiskFinishes;
        for (const char* text : {"being written", "queued"}) {
            FClipboard.SetText(text);
            queue.ClipChange();
            Settle();
        }
        EXPECT_EQ(queue.Writing(), 1u);
        queue.EndSession();
        Settle();
        EXPECT_GT(writer.Finishes, 0) << "the session's end did not wait for the disk";
        EXPECT_EQ(List("980304"), c.Files) << "a clip was partial, or a temporary was left";
        if (c.DiskFinishes) {
            EXPECT_EQ(Clip("980304/1.txt"), "being written");
            EXPECT_EQ(Clip("980304/2.txt"), "queued");
        }
    }
    EXPECT_TRUE(FReports.empty());
}

} // namespace
} // namespace quillbox::test
