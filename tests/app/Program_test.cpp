/*
 * Defines the ProgramTest fixture, which runs the whole program on the fake platform with a
 * scripted user, along with the end-to-end tests built on it. The tests cover start-up and a clean
 * exit, saving each copied text and going on after a failed write, bad registry types, the
 * settings and About dialogs, the file name prompt and its confirmation, clips pending at close or
 * at the end of the session, and the fatal report when the tray icon can't be added. Each test
 * writes the user's steps first. RunProgram then plays them, running the Check bodies while the
 * program is up, and returns 0 after a normal end or 1 after the fatal report.
 */
#include "app/Program.h"

#include "components/TrayIcon.h"

#include "fake/FakePlatform.h"
#include "fake/FakeUser.h"
#include "fake/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillbox::test {
namespace {

using namespace std::string_literals;

// Captions used by the tests: the Settings item, which is also the settings dialog's caption, the
// About and Close menu items, and the file name prompt. They are used both to choose menu items
// and to find visible forms.
constexpr const char* KSettings = "設定";
constexpr const char* KAbout = "ﾊﾞｰｼｮﾝ情報(&A)";
constexpr const char* KClose = "閉じる(&C)";
constexpr const char* KPrompt = "ﾌｧｲﾙ名を付ける";

// The whole program on the test platform, in a fresh current directory on Wednesday 1998-03-04,
// with a user who follows a script.
class ProgramTest : public ::testing::Test
{
protected:
    // Stores both naming styles as Sz strings, the same form the settings dialog saves. DNumber 0
    // gives the 980304 folder and 1 gives 980304(水). FNumber 0 numbers the files 1, 2, and so on,
    // while 1 asks for a name.
    void SetStyles(const std::string& dnumber, const std::string& fnumber)
    {
        FPlatform.FakeRegistry.Put("Software\\Quillbox\\Directory", "DNumber", TRegType::Sz, dnumber);
        FPlatform.FakeRegistry.Put("Software\\Quillbox\\File", "FNumber", TRegType::Sz, fnumber);
    }
    // Reads a saved clip relative to the test's directory; paths start with the dated folder, as
    // in 980304/1.txt.
    std::string Clip(const std::string& relative) const { return ReadFile(FDir.Path() + "/" + relative); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(FDir.Path() + "/" + relative); }
    // Returns null unless a form with this caption is visible, so comparing the result with
    // nullptr checks that a form has closed.
    TFakeFormView* Showing(const std::string& caption) const { return FPlatform.FakeForms.Visible(caption); }
    // Collects the text of every error box shown so far, in order, and expects each box to be
    // captioned quillbox.
    std::vector<std::string> ErrorTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : FPlatform.FakeForms.Errors) {
            EXPECT_EQ(box.Caption, "quillbox");
            texts.push_back(box.Text);
        }
        return texts;
    }
    // Expects the prompt to be showing, empty and focused, as at the start of every showing.
    void ExpectFreshPrompt() const
    {
        TFakeFormView* prompt = Showing(KPrompt);
        ASSERT_NE(prompt, nullptr) << "the prompt is not showing";
        // Index of the first edit control; it is used both to index Texts and to compare with
        // Focused.
        const int edit = prompt->NthOf(TControlKind::Edit, 0);
        EXPECT_EQ(prompt->Texts[static_cast<std::size_t>(edit)], "");
        EXPECT_EQ(prompt->Focused, edit);
        EXPECT_TRUE(prompt->Modal);
    }

    // Declared before FUser, so the platform already exists when FUser{FPlatform} is built,
    // because members are initialised in declaration order.
    TFakePlatform FPlatform;
    TTempDir FDir{true};
    TUser FUser{FPlatform};
};

TEST_F(ProgramTest, StartsWithOnlyTheTrayIconAndEndsClean)
{
    // Text held before start must not become a clip, so no 980304 folder exists after the run.
    FPlatform.FakeClipboard.SetText("held before start");
    TFakeViewer other(FPlatform.FakeWindows);
    other.Join();

    // While the program runs, no form is visible, exactly one tray icon is shown with the tip
    // Quillbox, and the application window's only ShowWindow call passes 0.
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
    // The viewer that joined before the program heads the chain again once the program leaves, and
    // a later change still reaches that viewer exactly once.
    EXPECT_EQ(FPlatform.FakeWindows.Head(), other.Handle()) << "the detector is still in the chain";
    const int draws = other.Draws;
    FPlatform.FakeWindows.ClipboardChanged();
    EXPECT_EQ(other.Draws, draws + 1) << "the viewer after us lost its notifications";
    // No tray icon id is left in detail::TrayIconIds after the run.
    EXPECT_TRUE(detail::TrayIconIds().empty());
}

TEST_F(ProgramTest, SavesEveryTextCopiedAndKeepsGoingAfterAnError)
{
    // A file named 980304 stands where the folder must go, so saving lost fails with the single
    // I/O error, and the picture copy writes nothing.
    WriteFile("980304", "a file in the way");
    FUser.Copy("lost").CopyPicture();
    // Removing the blocking file lets the next two texts save. Numbering starts at 1 because
    // neither the failed text nor the picture took a number, and 二つ目\r\n keeps its line ending
    // unchanged.
    FUser.Check([this] { std::filesystem::remove(FDir.Path() + "/980304"); });
    FUser.Copy("first").Copy("二つ目\r\n");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"I/O ｴﾗｰ (183)."});
    EXPECT_EQ(Clip("980304/1.txt"), "first");
    EXPECT_EQ(Clip("980304/2.txt"), "二つ目\r\n");
    // Only the two texts made files, so there is no 3.txt.
    EXPECT_FALSE(Exists("980304/3.txt"));
}

TEST_F(ProgramTest, SettingsDialogIsNotModalAndShownOnce)
{
    // The settings dialog is not modal. A copy made while it is open is still saved, and choosing
    // Settings again brings the same dialog forward instead of creating a second one.
    FUser.PressTray().Choose(KSettings);
    FUser.Check([this] {
        TFakeFormView* dialog = Showing(KSettings);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->Modal);
        // With nothing stored, both lists start at entry 0.
        EXPECT_EQ(dialog->ItemIndexes[2], 0) << "980304";
        EXPECT_EQ(dialog->ItemIndexes[3], 0) << "番号順(1,2,3,・・・)";
    });
    FUser.Copy("while open");
    FUser.PressTray().Choose(KSettings);
    FUser.Check([this] {
        int dialogs = 0;
        for (const TFakeFormView* view : FPlatform.FakeForms.Views())
            dialogs += view->Desc.Caption == KSettings;
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(Showing(KSettings)->BroughtToFront, 1);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Clip("980304/1.txt"), "while open");
}

TEST_F(ProgramTest, EnterRightAfterOpeningTheSettingsSavesThem)
{
    // No control is active in the dialog: the first in tab order, 設定完了!, takes the focus.
    SetStyles("2", "1");
    FUser.PressTray().Choose(KSettings);
    FUser.Check([this] {
        TFakeFormView* dialog = Showing(KSettings);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Focused, dialog->Find("設定完了!"));
    });
    // Enter acts on the focused 設定完了!, which saves and closes the dialog.
    FUser.Key(TKey::Enter);
    FUser.Check([this] { EXPECT_EQ(Showing(KSettings), nullptr) << "Enter did nothing"; });
    EXPECT_EQ(RunProgram(), 0);
}

TEST_F(ProgramTest, SavedSettingsGovernTheNextClipAndCancelKeepsTheChoiceShown)
{
    // Cancel keeps the pick out of the registry but not out of the dialog: the next clip still
    // goes to 980304/1.txt, while reopening shows entry 1.
    FUser.PressTray().Choose(KSettings).Pick(0, 1).Click("ｷｬﾝｾﾙ");
    FUser.Copy("still old style");
    FUser.PressTray().Choose(KSettings);
    FUser.Check([this] { EXPECT_EQ(Showing(KSettings)->ItemIndexes[2], 1) << "the abandoned choice was lost"; });
    // Saving stores both values as Sz 1, after which the next clip goes into 980304(水) and asks
    // for its name.
    FUser.Pick(1, 1).Click("設定完了!");
    FUser.Check([this] {
        EXPECT_EQ(Showing(KSettings), nullptr);
        const auto d = FPlatform.FakeRegistry.Get("Software\\Quillbox\\Directory", "DNumber");
        const auto f = FPlatform.FakeRegistry.Get("Software\\Quillbox\\File", "FNumber");
        ASSERT_TRUE(d && f);
        EXPECT_EQ(d->Type, TRegType::Sz);
        EXPECT_EQ(d->Data, "1");
        EXPECT_EQ(f->Data, "1");
    });
    FUser.Copy("new style").Type("named").Key(TKey::Enter);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Clip("980304/1.txt"), "still old style");
    EXPECT_EQ(Clip("980304(水)/named.txt"), "new style");
}

TEST_F(ProgramTest, StoredSettingsAreShownAsTheyAre)
{
    const struct
    {
        std::string DNumber;
        std::string FNumber;
        int Shown1;
        int Shown2;
    } cases[] = {{"3", "1", 3, 1}, {"4", "0x1", -1, 1}, {"-1", "2", -1, -1}, {"99", "abc", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DNumber + " " + c.FNumber);
        TFakePlatform platform;
        TUser user(platform);
        platform.FakeRegistry.Put("Software\\Quillbox\\Directory", "DNumber", TRegType::Sz, c.DNumber);
        platform.FakeRegistry.Put("Software\\Quillbox\\File", "FNumber", TRegType::Sz, c.FNumber);
        user.PressTray().Choose(KSettings);
        user.Check([&] {
            TFakeFormView* dialog = platform.FakeForms.Visible(KSettings);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->ItemIndexes[2], c.Shown1);
            EXPECT_EQ(dialog->ItemIndexes[3], c.Shown2);
        });
        user.Click("設定完了!");
        EXPECT_EQ(RunProgram(), 0);
        // Saving with no selection stores 0, so std::max(0, Shown1) turns -1 into "0" and leaves 3
        // as "3".
        EXPECT_EQ(platform.FakeRegistry.Get("Software\\Quillbox\\Directory", "DNumber")->Data,
                  std::to_string(std::max(0, c.Shown1)));
    }
}

TEST_F(ProgramTest, WrongRegistryTypeIsReportedAndStartUpGoesOn)
{
    // DNumber is stored as a Dword instead of a string. Start-up still reaches the tray icon, the
    // bad type is reported twice with the same text, and the copied x is not saved.
    FPlatform.FakeRegistry.Put("Software\\Quillbox\\Directory", "DNumber", TRegType::Dword, "\1\0\0\0"s);
    FUser.Check([this] { EXPECT_EQ(FPlatform.FakeShell.Shown.size(), 1u); });
    FUser.Copy("x");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ErrorTexts(),
              (std::vector<std::string>{"'DNumber' のﾃﾞｰﾀ型が不正です.", "'DNumber' のﾃﾞｰﾀ型が不正です."}));
    EXPECT_FALSE(Exists("980304"));
}

TEST_F(ProgramTest, AboutBoxIsModalAndRefusesASecondShowing)
{
    // The About box is modal, with OK focused and the version line among its controls.
    FUser.PressTray().Choose(KAbout);
    FUser.Check([this] {
        TFakeFormView* about = Showing("Version Infomation");
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->Modal);
        EXPECT_EQ(about->Focused, about->Find("OK"));
        EXPECT_NE(about->Find("Version   1.10"), -1);
    });
    // Escape leaves the box open, so choosing About again is refused with the modal error box.
    FUser.Key(TKey::Escape);
    FUser.PressTray().Choose(KAbout);
    FUser.Check([this] {
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"表示されているｳｨﾝﾄﾞｳをﾓｰﾀﾞﾙにすることはできません."});
        EXPECT_NE(Showing("Version Infomation"), nullptr) << "Esc or the refusal closed the box";
    });
    // Enter acts on the focused OK and closes the box. The final showing is closed with its close
    // box.
    FUser.Key(TKey::Enter);
    FUser.Check([this] { EXPECT_EQ(Showing("Version Infomation"), nullptr); });
    FUser.PressTray().Choose(KAbout).CloseBox();
    EXPECT_EQ(RunProgram(), 0);
}

TEST_F(ProgramTest, PromptTakesTheTextHoweverItCloses)
{
    // Every way listed here must close the prompt and keep the typed text, with Escape followed by
    // Enter included.
    const struct
    {
        const char* Name;
        std::function<void(TUser&)> Close;
    } ways[] = {
        {"enter", [](TUser& u) { u.Key(TKey::Enter); }},
        {"tab", [](TUser& u) { u.Key(TKey::Tab); }},
        {"shift-tab", [](TUser& u) { u.Key(TKey::ShiftTab); }},
        {"ok", [](TUser& u) { u.Click("OK"); }},
        {"close-box", [](TUser& u) { u.CloseBox(); }},
        {"esc-then-enter", [](TUser& u) { u.Key(TKey::Escape).Key(TKey::Enter); }},
    };
    SetStyles("0", "1");
    for (const auto& way : ways) {
        // Each way copies its own name and then types it, so every file must hold its own name,
        // and each prompt must start fresh.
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
    // The prompt is moved to 10, 20 and accepted empty, which takes number 1. The next prompt must
    // reopen at 10, 20 and stay on top, and it takes number 2.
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
    // Enter with the taken name memo opens the modal 確認 box, with OK focused and placed before
    // ｷｬﾝｾﾙ, while the prompt is hidden.
    FUser.Copy("new").Type("memo").Key(TKey::Enter);
    FUser.Check([this] {
        TFakeFormView* confirm = Showing("確認");
        ASSERT_NE(confirm, nullptr);
        EXPECT_TRUE(confirm->Modal);
        EXPECT_NE(confirm->Find("既に同じﾌｧｲﾙ名があります！上書きしますか？"), -1);
        EXPECT_EQ(confirm->Focused, confirm->Find("OK"));
        EXPECT_LT(confirm->Find("OK"), confirm->Find("ｷｬﾝｾﾙ"));
        EXPECT_EQ(Showing(KPrompt), nullptr) << "the prompt stays up under the confirmation";
    });
    // Escape on the confirmation declines, and the prompt returns empty for the same clip.
    FUser.Key(TKey::Escape);
    FUser.Check([this] { ExpectFreshPrompt(); });
    FUser.Type("memo").Key(TKey::Enter).CloseBox(); // the close box declines too
    FUser.Check([this] { ExpectFreshPrompt(); });
    // OK overwrites, so memo.txt now holds new.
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
    // A copy made while the confirmation waits is prompted and saved in full before that
    // confirmation is answered.
    FUser.Copy("inner").Type("inner").Key(TKey::Enter);
    FUser.Check([this] { EXPECT_EQ(Clip("980304/inner.txt"), "inner"); });
    FUser.Key(TKey::Enter); // OK on the confirmation that was waiting
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Clip("980304/memo.txt"), "outer");
}

TEST_F(ProgramTest, CopyDuringThePromptIsQueuedAndPromptedAfter)
{
    SetStyles("0", "1");
    // Copying again while the prompt is open raises no error. The second clip gets its own fresh
    // prompt once the first is named.
    FUser.Copy("first").Copy("second");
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
    // The viewer is notified at once, even with the modal prompt open.
    FUser.Check([&] {
        ExpectFreshPrompt();
        EXPECT_EQ(other.Draws, drawsAtStart + 1) << "the prompt held the notification";
    });
    FUser.Copy("second").Copy("third");
    FUser.Check([&] { EXPECT_EQ(other.Draws, drawsAtStart + 3); });
    FUser.Type("a").Key(TKey::Enter).Type("b").Key(TKey::Enter).Type("c").Key(TKey::Enter);
    EXPECT_EQ(RunProgram(), 0);
    // Naming the queued clips later does not notify the viewer again, so the count stays at three.
    EXPECT_EQ(other.Draws, drawsAtStart + 3) << "a copy was announced twice";
    EXPECT_EQ(Clip("980304/a.txt"), "first");
    EXPECT_EQ(Clip("980304/b.txt"), "second");
    EXPECT_EQ(Clip("980304/c.txt"), "third");
}

TEST_F(ProgramTest, ClipsStillWaitingWhenTheProgramEndsAreSaved)
{
    SetStyles("0", "1");
    // Close is chosen while the first clip's prompt shows typed and two clips wait. The shown clip
    // takes the typed name and the waiting ones take numbers 1 and 2.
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
    // The cases cover a free name, which is used, and an empty or a taken name, which both fall
    // back to 1.txt, leaving taken.txt as it was. Each case has its own platform, directory and
    // user.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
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
        // No other viewer joined, so Head() is 0 once the program has left the chain.
        EXPECT_EQ(platform.FakeWindows.Head(), 0u);
    }
}

TEST_F(ProgramTest, ClipsCopiedDuringStartUpWaitForThePrompt)
{
    // A Dword FNumber causes one error box during start-up, and the hook below runs while that box
    // is open.
    FPlatform.FakeRegistry.Put("Software\\Quillbox\\File", "FNumber", TRegType::Dword, "\1\0\0\0"s);
    // The settings dialog's creation reports the bad value; meanwhile the user copies.
    FPlatform.FakeForms.DuringErrorBox = [this] {
        // The hook fixes the styles to 0 and 1 and announces a copy before start-up has finished.
        SetStyles("0", "1");
        FPlatform.FakeClipboard.SetText("early");
        FPlatform.FakeWindows.ClipboardChanged();
    };
    // The early clip is not lost: once start-up is done it opens a fresh prompt, and the name
    // early saves it as 980304/early.txt.
    FUser.Check([this] { ExpectFreshPrompt(); });
    FUser.Type("early").Key(TKey::Enter);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"'FNumber' のﾃﾞｰﾀ型が不正です."});
    EXPECT_EQ(Clip("980304/early.txt"), "early");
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
    // Each case builds its own platform, directory, user and viewer. With FNumber 1 the clip waits
    // in the prompt while queued is copied behind it, and with FNumber 0 the clip is numbered at
    // once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakePlatform platform;
        TTempDir dir(true);
        TUser user(platform);
        platform.FakeRegistry.Put("Software\\Quillbox\\File", "FNumber", TRegType::Sz, c.FNumber);
        TFakeViewer other(platform.FakeWindows);
        other.Join();
        bool handled = false;
        // These checks see only what the end-of-session handler had done when it returned: the
        // clips are in 1.txt and 2.txt, the chain is whole again, and the icon is gone.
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
        // The unconfirmed late name never produces a file, and neither clip is written a second
        // time as 3.txt.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/980304/late.txt")) << "the clip was saved twice";
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/980304/3.txt"));
        const int draws = other.Draws;
        platform.FakeWindows.ClipboardChanged();
        EXPECT_EQ(other.Draws, draws + 1) << "the viewer after us lost its notifications";
    }
}

TEST_F(ProgramTest, TrayThatCannotBeAddedEndsWithTheLastResortReport)
{
    FPlatform.FakeShell.Refuse = true;
    // With the shell refusing the icon, start-up fails: RunProgram returns 1 and exactly one fatal
    // box is shown.
    EXPECT_EQ(RunProgram(), 1);
    ASSERT_EQ(FPlatform.FakeForms.Fatal.size(), 1u);
    const auto& box = FPlatform.FakeForms.Fatal[0];
    EXPECT_EQ(box.Caption, "ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ");
    // rfind at position 0 checks that the text starts with the exception class and the module
    // name, and the tray message must follow later in the same text.
    EXPECT_EQ(box.Text.rfind("EOutOfMemoryがﾓｼﾞｭｰﾙ quillbox.exe の\n", 0), 0u) << box.Text;
    EXPECT_NE(box.Text.find(" で発生しました。\nタスクトレイにアイコンを登録できません。."), std::string::npos)
        << box.Text;
    // Nothing stays behind: Head() is 0 and no window remains.
    EXPECT_EQ(FPlatform.FakeWindows.Head(), 0u) << "the detector stayed in the chain";
    EXPECT_EQ(FPlatform.FakeWindows.WindowCount(), 0u);
}

} // namespace
} // namespace quillbox::test
