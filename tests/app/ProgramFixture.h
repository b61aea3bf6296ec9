#pragma once

#include "fake/FakePlatform.h"
#include "fake/FakeUser.h"
#include "fake/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillbox::test {

// The tray menu's items and the captions of the forms they show.
inline constexpr const char* KSettings = "設定";
inline constexpr const char* KAbout = "ﾊﾞｰｼｮﾝ情報(&A)";
inline constexpr const char* KClose = "閉じる(&C)";
inline constexpr const char* KPrompt = "ﾌｧｲﾙ名を付ける";

// The whole program on the test platform, in a fresh current directory on Wednesday 1998-03-04,
// with a user who follows a script.
class ProgramTest : public ::testing::Test
{
protected:
    void SetStyles(const std::string& dnumber, const std::string& fnumber)
    {
        FPlatform.FakeRegistry.Put("Software\\Quillbox\\Directory", "DNumber", TRegType::Sz, dnumber);
        FPlatform.FakeRegistry.Put("Software\\Quillbox\\File", "FNumber", TRegType::Sz, fnumber);
    }
    std::string Clip(const std::string& relative) const { return ReadFile(FDir.Path() + "/" + relative); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(FDir.Path() + "/" + relative); }
    TFakeFormView* Showing(const std::string& caption) const { return FPlatform.FakeForms.Visible(caption); }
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
        const int edit = prompt->NthOf(TControlKind::Edit, 0);
        EXPECT_EQ(prompt->Texts[static_cast<std::size_t>(edit)], "");
        EXPECT_EQ(prompt->Focused, edit);
        EXPECT_TRUE(prompt->Modal);
    }

    TFakePlatform FPlatform;
    TTempDir FDir{true};
    TUser FUser{FPlatform};
};

} // namespace quillbox::test
