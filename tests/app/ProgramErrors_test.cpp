#include "app/Program.h"

#include "ProgramFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillbox::test {
namespace {

using namespace std::string_literals;

TEST_F(ProgramTest, SavesEveryTextCopiedAndKeepsGoingAfterAnError)
{
    WriteFile("980304", "a file in the way");
    FUser.Copy("lost").CopyPicture();
    FUser.Check([this] { std::filesystem::remove(FDir.Path() + "/980304"); });
    FUser.Copy("first").Copy("二つ目\r\n");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"I/O ｴﾗｰ (183)."});
    EXPECT_EQ(Clip("980304/1.txt"), "first");
    EXPECT_EQ(Clip("980304/2.txt"), "二つ目\r\n");
    EXPECT_FALSE(Exists("980304/3.txt"));
}

// Copies made while an error's box is open fail the same way (a full disk, a file in the way), each saved
// from the box's loop: they open no box of their own, only their report is kept (stderr on Linux).
TEST_F(ProgramTest, TheSameErrorWhileItsBoxIsOpenOpensNoSecondBox)
{
    WriteFile("980304", "a file in the way");
    FPlatform.FakeForms.DuringBox = [this] {
        for (const char* text : {"second", "third"}) {
            FPlatform.FakeClipboard.SetText(text);
            FPlatform.FakeWindows.ClipboardChanged();
        }
        FPlatform.FakeWindows.ProcessMessages();
    };
    FUser.Copy("first");
    FUser.Check([this] { std::filesystem::remove(FDir.Path() + "/980304"); });
    FUser.Copy("fourth");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"I/O ｴﾗｰ (183)."});
    ASSERT_EQ(FPlatform.FakeForms.Repeated.size(), 2u);
    EXPECT_EQ(FPlatform.FakeForms.Repeated[1].Text, "I/O ｴﾗｰ (183).");
    EXPECT_EQ(Clip("980304/1.txt"), "fourth");
}

TEST_F(ProgramTest, WrongRegistryTypeIsReportedAndStartUpGoesOn)
{
    FPlatform.FakeRegistry.Put("Software\\Quillbox\\Directory", "DNumber", TRegType::Dword, "\1\0\0\0"s);
    FUser.Check([this] { EXPECT_EQ(FPlatform.FakeShell.Shown.size(), 1u); });
    FUser.Copy("x");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ErrorTexts(),
              (std::vector<std::string>{"'DNumber' のﾃﾞｰﾀ型が不正です.", "'DNumber' のﾃﾞｰﾀ型が不正です."}));
    EXPECT_FALSE(Exists("980304"));
}

TEST_F(ProgramTest, ClipsCopiedDuringStartUpWaitForThePrompt)
{
    FPlatform.FakeRegistry.Put("Software\\Quillbox\\File", "FNumber", TRegType::Dword, "\1\0\0\0"s);
    // The settings dialog's creation reports the bad value; meanwhile the user copies.
    FPlatform.FakeForms.DuringBox = [this] {
        SetStyles("0", "1");
        FPlatform.FakeClipboard.SetText("early");
        FPlatform.FakeWindows.ClipboardChanged();
    };
    FUser.Check([this] { ExpectFreshPrompt(); });
    FUser.Type("early").Key(TKey::Enter);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"'FNumber' のﾃﾞｰﾀ型が不正です."});
    EXPECT_EQ(Clip("980304/early.txt"), "early");
}

} // namespace
} // namespace quillbox::test
