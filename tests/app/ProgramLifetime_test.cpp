/*
 * Checks how the program starts and how it ends on the fake platform. At start only the tray icon
 * appears. Whether it ends through the tray's Close item, the end of the session or a tray icon
 * the shell refuses, it must leave the clipboard viewer chain intact and remove its icon, and the
 * pending clips are written in the first two of these cases. Each test first scripts the user,
 * then calls RunProgram, whose result is the exit code.
 */
#include "app/Program.h"

#include "components/TrayIcon.h"

#include "ProgramFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace quillbox::test {
namespace {

TEST_F(ProgramTest, StartsWithOnlyTheTrayIconAndEndsClean)
{
    // Text already on the clipboard before start must not become a clip, so the check after the
    // run finds no 980304 folder.
    FPlatform.FakeClipboard.SetText("held before start");
    // This viewer joins before the program runs, so once the program has left the chain, Head()
    // must be this viewer again.
    TFakeViewer other(FPlatform.FakeWindows);
    other.Join();

    // Runs while the program is up: no form is visible, one icon is shown with the tip Quillbox,
    // and the only ShowWindow call is on the application window with 0.
    FUser.Check([this] {
        for (const TFakeFormView* view : FPlatform.FakeForms.Views())
            EXPECT_FALSE(view->Visible) << view->Desc.Caption;
        ASSERT_EQ(FPlatform.FakeShell.Shown.size(), 1u);
        EXPECT_EQ(FPlatform.FakeShell.Calls.back().Tip(), "Quillbox");
        EXPECT_EQ(FPlatform.FakeWindows.ShowWindowCalls,
                  (std::vector<std::pair<THandle, int>>{{TFakeWindows::KApplicationWindow, 0}}));
    });
    FUser.PressTray().Choose(KClose);
    EXPECT_EQ(RunProgram(), 0);

    EXPECT_FALSE(Exists("980304")) << "the clipboard's content at start was saved";
    EXPECT_TRUE(FPlatform.FakeShell.Shown.empty()) << "the icon outlived the program";
    EXPECT_EQ(FPlatform.FakeWindows.Head(), other.Handle()) << "the detector is still in the chain";
    const int draws = other.Draws;
    // A clipboard change after the end must reach the viewer exactly once, which holds only if the
    // chain was relinked past the program when it left.
    FPlatform.FakeWindows.ClipboardChanged();
    EXPECT_EQ(other.Draws, draws + 1) << "the viewer after us lost its notifications";
    // The ids kept by detail::TrayIconIds must be gone as well, so no icon id outlives the
    // program.
    EXPECT_TRUE(detail::TrayIconIds().empty());
}

TEST_F(ProgramTest, TrayThatCannotBeAddedEndsWithTheLastResortReport)
{
    // With the shell refusing the icon, start-up fails: RunProgram returns 1 and exactly one fatal
    // box is shown, not an ordinary error box.
    FPlatform.FakeShell.Refuse = true;
    EXPECT_EQ(RunProgram(), 1);
    ASSERT_EQ(FPlatform.FakeForms.Fatal.size(), 1u);
    const auto& box = FPlatform.FakeForms.Fatal[0];
    EXPECT_EQ(box.Caption, "ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ");
    // rfind at position 0 checks that the text starts with the exception class and the module
    // name, and the find below checks that the tray message comes after them.
    EXPECT_EQ(box.Text.rfind("EOutOfMemoryがﾓｼﾞｭｰﾙ quillbox.exe の\n", 0), 0u) << box.Text;
    EXPECT_NE(box.Text.find(" で発生しました。\nタスクトレイにアイコンを登録できません。."), std::string::npos)
        << box.Text;
    // Head() is 0 because no other viewer joined, so the program is out of the chain and has left
    // no window behind.
    EXPECT_EQ(FPlatform.FakeWindows.Head(), 0u) << "the detector stayed in the chain";
    EXPECT_EQ(FPlatform.FakeWindows.WindowCount(), 0u);
}

TEST_F(ProgramTest, ClipsStillWaitingWhenTheProgramEndsAreSaved)
{
    // Directory style 0 and file style 1, so every clip waits for a name in the prompt.
    SetStyles("0", "1");
    // The first clip opens the prompt and the next two queue behind it. Close is chosen while
    // typed is still in the edit, so the shown clip takes that name and the queued clips get the
    // numbers 1 and 2.
    FUser.Copy("shown").Copy("waiting 1").Copy("waiting 2").Type("typed").PressTray().Choose(KClose);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Clip("980304/typed.txt"), "shown");
    EXPECT_EQ(Clip("980304/1.txt"), "waiting 1");
    EXPECT_EQ(Clip("980304/2.txt"), "waiting 2");
}

TEST_F(ProgramTest, CloseDuringThePromptStillSavesTheClip)
{
    const struct
    {
        const char* Name;
        std::string Typed;
        const char* Saved;
    } cases[] = {
        {"free name", "free", "980304/free.txt"},
        {"empty name", "", "980304/1.txt"},
        {"taken name", "taken", "980304/1.txt"},
    };
    // Each case closes the program while the prompt is open. A free name is used, while an empty
    // or a taken name falls back to the next number, 1, and taken.txt keeps its old text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case builds its own platform, directory and user, so nothing carries over from one
        // case to the next.
        TFakePlatform platform;
        TTempDir dir(true);
        TUser user(platform);
        platform.FakeRegistry.Put("Software\\Quillbox\\File", "FNumber", TRegType::Sz, "1");
        std::filesystem::create_directory(dir.Path() + "/980304");
        WriteFile("980304/taken.txt", "old");
        user.Copy("clip").Type(c.Typed).PressTray().Choose(KClose);
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_EQ(ReadFile(dir.Path() + "/" + c.Saved), "clip");
        EXPECT_EQ(ReadFile(dir.Path() + "/980304/taken.txt"), "old");
        EXPECT_TRUE(platform.FakeShell.Shown.empty());
        EXPECT_EQ(platform.FakeWindows.Head(), 0u);
    }
}

TEST(ProgramSessionEnd, SavesWhatIsPendingLeavesTheChainAndRemovesTheIconBeforeTheSessionEnds)
{
    // The platform may end the process as soon as the end-of-session handler returns: what it finds
    // then is all that is left.
    const struct
    {
        const char* Name;
        const char* FNumber;
        bool PromptOpen;
    } cases[] = {
        {"a prompt open and a clip queued behind it", "1", true},
        {"nothing waiting", "0", false},
    };
    // With FNumber 1 the clip waits in the prompt, late is typed but never confirmed, and queued
    // is copied behind it. With FNumber 0 the clip is numbered as soon as it is copied.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakePlatform platform;
        TTempDir dir(true);
        TUser user(platform);
        platform.FakeRegistry.Put("Software\\Quillbox\\File", "FNumber", TRegType::Sz, c.FNumber);
        TFakeViewer other(platform.FakeWindows);
        other.Join();
        bool handled = false;
        // These checks see only what the handler had done when it returned: late was never
        // confirmed, so the shown clip is 1.txt and the queued clip is 2.txt.
        platform.FakeWindows.AfterEndSession = [&] {
            handled = true;
            EXPECT_EQ(ReadFile(dir.Path() + "/980304/1.txt"), "clip");
            if (c.PromptOpen) {
                EXPECT_EQ(ReadFile(dir.Path() + "/980304/2.txt"), "queued");
            }
            EXPECT_EQ(platform.FakeWindows.Head(), other.Handle()) << "the chain is left broken";
            EXPECT_TRUE(platform.FakeShell.Shown.empty()) << "the icon is still there";
        };
        user.Copy("clip");
        if (c.PromptOpen)
            user.Type("late").Copy("queued");
        user.EndSession();
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_TRUE(handled);
        // After the run nothing is written a second time: there is no late.txt from the
        // unconfirmed name and no 3.txt from a repeated save.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/980304/late.txt")) << "the clip was saved twice";
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/980304/3.txt"));
        const int draws = other.Draws;
        platform.FakeWindows.ClipboardChanged();
        EXPECT_EQ(other.Draws, draws + 1) << "the viewer after us lost its notifications";
    }
}

} // namespace
} // namespace quillbox::test
