/*
 * Drives the tray menu's Settings and About items through a scripted user and checks the dialogs
 * they open. These are the non-modal settings dialog, whose two lists are read from and written to
 * the registry and decide the folder and the file naming of later clips, and the modal About box.
 * The steps are written first, and RunProgram then plays them, running the Check bodies while the
 * program is up. The last test shows that a clip held up by the disk blocks neither the menu nor a
 * dialog.
 */
#include "app/Program.h"

#include "ProgramFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillbox::test {
namespace {

TEST_F(ProgramTest, SettingsDialogIsNotModalAndShownOnce)
{
    // With nothing stored, both lists show entry 0: ItemIndexes[2] is the directory style and
    // ItemIndexes[3] is the file style.
    FUser.PressTray().Choose(KSettings);
    FUser.Check([this] {
        TFakeFormView* dialog = Showing(KSettings);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->Modal);
        EXPECT_EQ(dialog->ItemIndexes[2], 0) << "980304";
        EXPECT_EQ(dialog->ItemIndexes[3], 0) << "番号順(1,2,3,・・・)";
    });
    // The dialog does not block, so a copy made while it is open is still saved, as 980304/1.txt.
    FUser.Copy("while open");
    // Choosing Settings a second time reuses the one dialog and brings it to the front once,
    // instead of creating another.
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
    // Enter presses the focused 設定完了!, which saves and closes the dialog.
    FUser.Key(TKey::Enter);
    FUser.Check([this] { EXPECT_EQ(Showing(KSettings), nullptr) << "Enter did nothing"; });
    EXPECT_EQ(RunProgram(), 0);
}

TEST_F(ProgramTest, SavedSettingsGovernTheNextClipAndCancelKeepsTheChoiceShown)
{
    // Pick(0, 1) selects entry 1 of the directory list and Cancel closes without writing, so the
    // next clip still goes to 980304/1.txt.
    FUser.PressTray().Choose(KSettings).Pick(0, 1).Click("ｷｬﾝｾﾙ");
    FUser.Copy("still old style");
    FUser.PressTray().Choose(KSettings);
    // On reopening, the cancelled pick is still selected: Cancel leaves the choice in the dialog
    // but keeps it out of the registry.
    FUser.Check([this] { EXPECT_EQ(Showing(KSettings)->ItemIndexes[2], 1) << "the abandoned choice was lost"; });
    // Saving stores both choices as Sz strings, DNumber 1 and FNumber 1.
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
    // Under the new styles the clip goes into 980304(水) and, with FNumber 1, asks for a name,
    // which here is named.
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
        // Saving with no selection writes 0. For example, case 99 shows -1 and stores 0, while
        // case 3 stores 3.
        EXPECT_EQ(platform.FakeRegistry.Get("Software\\Quillbox\\Directory", "DNumber")->Data,
                  std::to_string(std::max(0, c.Shown1)));
    }
}

TEST_F(ProgramTest, AboutBoxIsModalAndRefusesASecondShowing)
{
    FUser.PressTray().Choose(KAbout);
    FUser.Check([this] {
        TFakeFormView* about = Showing("Version Infomation");
        ASSERT_NE(about, nullptr);
        // Unlike the settings dialog, the About box is modal, and its OK button takes the focus.
        EXPECT_TRUE(about->Modal);
        EXPECT_EQ(about->Focused, about->Find("OK"));
        EXPECT_NE(about->Find("Version   1.10"), -1);
    });
    // Escape does not close the box. Choosing About again is then refused with the modal error,
    // and the box stays up.
    FUser.Key(TKey::Escape);
    FUser.PressTray().Choose(KAbout);
    FUser.Check([this] {
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"表示されているｳｨﾝﾄﾞｳをﾓｰﾀﾞﾙにすることはできません."});
        EXPECT_NE(Showing("Version Infomation"), nullptr) << "Esc or the refusal closed the box";
    });
    // Enter presses the focused OK and closes the box. The last showing is closed with its close
    // box instead.
    FUser.Key(TKey::Enter);
    FUser.Check([this] { EXPECT_EQ(Showing("Version Infomation"), nullptr); });
    FUser.PressTray().Choose(KAbout).CloseBox();
    EXPECT_EQ(RunProgram(), 0);
}

// A disk that takes its time holds neither the menu nor the dialogs: while a clip's bytes wait for it, the
// About box opens, a copy made meanwhile is taken, and both are named in order once the disk answers,
// with the box still open.
TEST_F(ProgramTest, WhileAClipWaitsForTheDiskTheMenuAndDialogsWork)
{
    // The clip writer is stalled before the first copy, so that copy's bytes stay pending until
    // Release.
    FUser.Check([this] { FPlatform.FakeClipWriter.Stalled = true; });
    FUser.Copy("on a slow disk");
    FUser.PressTray().Choose(KAbout);
    FUser.Copy("copied with the About box open");
    // The second copy has been taken while the first was still waiting, and neither clip has a
    // file name yet.
    FUser.Check([this] {
        EXPECT_NE(Showing("Version Infomation"), nullptr);
        EXPECT_FALSE(Exists("980304/1.txt")) << "named before its bytes were on the disk";
        FPlatform.FakeClipWriter.Stalled = false;
        // Release lets the waiting write finish. Naming then follows the order of the copies: 1
        // for the stalled clip and 2 for the later one.
        FPlatform.FakeClipWriter.Release();
    });
    FUser.Check([this] {
        EXPECT_NE(Showing("Version Infomation"), nullptr);
        EXPECT_EQ(Clip("980304/1.txt"), "on a slow disk");
        EXPECT_EQ(Clip("980304/2.txt"), "copied with the About box open");
    });
    FUser.CloseBox();
    EXPECT_EQ(RunProgram(), 0);
}

} // namespace
} // namespace quillbox::test
