/*
 * Checks the file name prompt that each clip opens when the file style is 1. Every way of closing
 * the prompt keeps the typed name, and the prompt reopens where the user left it. A taken name
 * asks before overwriting. Copies made while the prompt or the confirmation is open are neither
 * lost nor announced twice to another viewer. The steps are scripted first and played by
 * RunProgram, and the file checks follow the run.
 */
#include "app/Program.h"

#include "ProgramFixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace quillbox::test {
namespace {

using namespace std::string_literals;

TEST_F(ProgramTest, PromptTakesTheTextHoweverItCloses)
{
    // Tab, Shift-Tab, OK, the close box and Escape followed by Enter all keep the typed text, just
    // as Enter does.
    const struct
    {
        const char* Name;
        std::function<void(TUser&)> Close;
    } ways[] = {
        {"enter", [](TUser& u) { u.Key(TKey::Enter); }},
        {"tab", [](TUser& u) { u.Key(TKey::Tab); }},
        {"shift-tab", [](TUser& u) { u.Key(TKey::Tab, ssShift); }},
        {"ok", [](TUser& u) { u.Click("OK"); }},
        {"close-box", [](TUser& u) { u.CloseBox(); }},
        {"esc-then-enter", [](TUser& u) { u.Key(TKey::Escape).Key(TKey::Enter); }},
    };
    SetStyles("0", "1");
    for (const auto& way : ways) {
        // The clip's text is the way's name, and the same name is typed as the file name, so each
        // file must hold its own name.
        FUser.Copy(way.Name);
        FUser.Check([this] { ExpectFreshPrompt(); });
        FUser.Type(way.Name);
        way.Close(FUser);
        FUser.Check([this] { EXPECT_EQ(Showing(KPrompt), nullptr); });
    }
    EXPECT_EQ(RunProgram(), 0);
    for (const auto& way : ways)
        EXPECT_EQ(Clip("980304/"s + way.Name + ".txt"), way.Name);
}

TEST_F(ProgramTest, PromptComesBackWhereTheUserLeftIt)
{
    SetStyles("0", "1");
    FUser.Copy("a");
    FUser.Check([this] {
        const TRect at = Showing(KPrompt)->Bounds;
        // The first prompt opens centred: (1280 − 278) / 2 = 501 across and (1024 − 142) / 2 = 441
        // down.
        EXPECT_EQ(at.Left, (1280 - 278) / 2);
        EXPECT_EQ(at.Top, (1024 - 142) / 2);
    });
    // The prompt is moved to 10, 20 and accepted with an empty name, which takes number 1. The
    // next prompt must open there and stay on top, and its empty name takes 2.
    FUser.MoveWindowTo(10, 20).Key(TKey::Enter);
    FUser.Copy("b");
    FUser.Check([this] {
        EXPECT_EQ(Showing(KPrompt)->Bounds.Left, 10);
        EXPECT_EQ(Showing(KPrompt)->Bounds.Top, 20);
        EXPECT_TRUE(Showing(KPrompt)->Desc.StayOnTop);
    });
    FUser.Key(TKey::Enter);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Clip("980304/1.txt"), "a");
    EXPECT_EQ(Clip("980304/2.txt"), "b");
}

TEST_F(ProgramTest, TakenNameAsksAndCancelReopensThePromptEmpty)
{
    SetStyles("0", "1");
    std::filesystem::create_directory(FDir.Path() + "/980304");
    WriteFile("980304/memo.txt", "old");
    FUser.Copy("new").Type("memo").Key(TKey::Enter);
    FUser.Check([this] {
        // The confirmation is modal, with OK focused and placed before ｷｬﾝｾﾙ. The prompt itself is
        // hidden while the confirmation is up.
        TFakeFormView* confirm = Showing("確認");
        ASSERT_NE(confirm, nullptr);
        EXPECT_TRUE(confirm->Modal);
        EXPECT_NE(confirm->Find("既に同じﾌｧｲﾙ名があります！上書きしますか？"), -1);
        EXPECT_EQ(confirm->Focused, confirm->Find("OK"));
        EXPECT_LT(confirm->Find("OK"), confirm->Find("ｷｬﾝｾﾙ"));
        EXPECT_EQ(Showing(KPrompt), nullptr) << "the prompt stays up under the confirmation";
    });
    // Escape declines the overwrite and brings the prompt back, empty, for the same clip.
    FUser.Key(TKey::Escape);
    FUser.Check([this] { ExpectFreshPrompt(); });
    FUser.Type("memo").Key(TKey::Enter).CloseBox(); // the close box declines too
    FUser.Check([this] { ExpectFreshPrompt(); });
    // Only OK overwrites, so memo.txt ends with the new clip.
    FUser.Type("memo").Key(TKey::Enter).Click("OK");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Clip("980304/memo.txt"), "new");
}

TEST_F(ProgramTest, CopyDuringTheConfirmationRunsAWholeNestedCapture)
{
    SetStyles("0", "1");
    std::filesystem::create_directory(FDir.Path() + "/980304");
    WriteFile("980304/memo.txt", "old");
    FUser.Copy("outer").Type("memo").Key(TKey::Enter);
    // The copy made while the confirmation waits runs a complete prompt and save of its own before
    // the outer confirmation is answered.
    FUser.Copy("inner").Type("inner").Key(TKey::Enter);
    FUser.Check([this] { EXPECT_EQ(Clip("980304/inner.txt"), "inner"); });
    FUser.Key(TKey::Enter); // OK on the confirmation that was waiting
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Clip("980304/memo.txt"), "outer");
}

TEST_F(ProgramTest, CopyDuringThePromptIsQueuedAndPromptedAfter)
{
    SetStyles("0", "1");
    FUser.Copy("first").Copy("second");
    // A second copy made while the prompt is open raises no error box. It waits and gets its own
    // prompt after the first.
    FUser.Check([this] { EXPECT_TRUE(ErrorTexts().empty()); });
    FUser.Type("a").Key(TKey::Enter);
    FUser.Check([this] { ExpectFreshPrompt(); });
    FUser.Type("b").Key(TKey::Enter);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Clip("980304/a.txt"), "first");
    EXPECT_EQ(Clip("980304/b.txt"), "second");
}

TEST_F(ProgramTest, AnotherViewerHearsEachCopyAtOnceWhileThePromptIsOpen)
{
    SetStyles("0", "1");
    TFakeViewer other(FPlatform.FakeWindows);
    other.Join();
    int drawsAtStart = 0;
    FUser.Check([&] { drawsAtStart = other.Draws; });
    FUser.Copy("first");
    FUser.Check([&] {
        ExpectFreshPrompt();
        // The viewer hears the copy at once, even though the modal prompt is open.
        EXPECT_EQ(other.Draws, drawsAtStart + 1) << "the prompt held the notification";
    });
    FUser.Copy("second").Copy("third");
    FUser.Check([&] { EXPECT_EQ(other.Draws, drawsAtStart + 3); });
    FUser.Type("a").Key(TKey::Enter).Type("b").Key(TKey::Enter).Type("c").Key(TKey::Enter);
    EXPECT_EQ(RunProgram(), 0);
    // Prompting the queued clips later must not announce them again, so the count stays at three.
    EXPECT_EQ(other.Draws, drawsAtStart + 3) << "a copy was announced twice";
    EXPECT_EQ(Clip("980304/a.txt"), "first");
    EXPECT_EQ(Clip("980304/b.txt"), "second");
    EXPECT_EQ(Clip("980304/c.txt"), "third");
}

} // namespace
} // namespace quillbox::test
