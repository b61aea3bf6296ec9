// The rules of forms that the core alone decides and every view only draws: the size an auto-sized
// control takes, the index a list shows, and which forms take input while another is modal or an
// error box is open.

#include "classlib/Application.h"
#include "classlib/Forms.h"

#include "fake/FakePlatform.h"
#include "fake/FakeUser.h"
#include "resources/Icons.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace quillbox::test {
namespace {

constexpr std::int32_t W = TFakeFormView::KCharWidth;
constexpr std::int32_t H = TFakeFormView::KLineHeight;

class FormRulesTest : public ::testing::Test
{
protected:
    TForm* MakeForm(const std::string& caption)
    {
        auto* form = new TForm(&FApplication);
        form->Caption = caption;
        form->Bounds = {0, 0, 300, 200};
        return form;
    }
    TFakeFormView* View(const std::string& caption) const { return FPlatform.FakeForms.Visible(caption); }

    TFakePlatform FPlatform;
    TUser FUser{FPlatform};
    TApplication FApplication;
};

TEST_F(FormRulesTest, AnAutoSizedLabelTakesItsCaptionsSizeKeepingTheEdgeItsAlignmentHolds)
{
    const struct
    {
        const char* Name;
        TAlignment Alignment;
        bool WordWrap;
        TRect Shown;   // for the caption "Version" (7 characters) in {100, 10, 40, 15}
        TRect Changed; // then for the caption "ab cd ef"
    } cases[] = {
        {"left-aligned keeps its left edge", TAlignment::Left, false, {100, 10, 7 * W, H}, {100, 10, 8 * W, H}},
        // The class library moves only a right-aligned label: a centred one keeps its left edge too.
        {"centred keeps its left edge", TAlignment::Center, false, {100, 10, 7 * W, H}, {100, 10, 8 * W, H}},
        {"right-aligned keeps its right edge",
         TAlignment::Right,
         false,
         {140 - 7 * W, 10, 7 * W, H},
         {140 - 8 * W, 10, 8 * W, H}},
        // A word wider than the label widens it; words that fit break onto lines at its width.
        {"word-wrapping breaks at its width", TAlignment::Left, true, {100, 10, 7 * W, H}, {100, 10, 5 * W, 2 * H}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(c.Name);
        auto* label = new TLabel(form);
        label->Bounds = {100, 10, 40, 15};
        label->Alignment = c.Alignment;
        label->WordWrap = c.WordWrap;
        label->SetCaption("Version");
        form->Show();
        EXPECT_EQ(label->Bounds, c.Shown);
        EXPECT_EQ(View(c.Name)->ControlBounds[0], c.Shown);
        if (c.WordWrap)
            label->Bounds.Width = 5 * W;
        label->SetCaption("ab cd ef");
        EXPECT_EQ(label->Bounds, c.Changed);
        EXPECT_EQ(View(c.Name)->ControlBounds[0], c.Changed);
        delete form;
    }
}

TEST_F(FormRulesTest, AnImageSizedToItsPictureAndALabelThatIsNot)
{
    TForm* form = MakeForm("pictures");
    auto* fitted = new TImage(form);
    fitted->Bounds = {32, 24, 32, 32};
    fitted->Picture = std::string(resources::MainIcon());
    fitted->AutoSize = true;
    auto* fixed = new TImage(form);
    fixed->Bounds = {32, 24, 32, 32};
    fixed->Picture = fitted->Picture;
    auto* label = new TLabel(form);
    label->Bounds = {1, 2, 3, 4};
    label->AutoSize = false;
    label->SetCaption("Version");
    form->Show();
    // A 32-pixel icon at 96 pixels per inch is 40 design pixels at 120.
    EXPECT_EQ(View("pictures")->Desc.Controls[0].Bounds, (TRect{32, 24, 40, 40}));
    EXPECT_EQ(View("pictures")->Desc.Controls[1].Bounds, (TRect{32, 24, 32, 32}));
    EXPECT_EQ(View("pictures")->ControlBounds[2], (TRect{1, 2, 3, 4}));
    std::string large(fitted->Picture);
    large[6] = 48;
    large[7] = 0; // 0 is 256
    fitted->Picture = large;
    EXPECT_EQ(fitted->FittedBounds(), (TRect{32, 24, 60, 320}));
    fitted->Picture = "not an icon";
    EXPECT_EQ(fitted->FittedBounds(), (TRect{32, 24, 40, 40}));
    delete form;
}

TEST_F(FormRulesTest, AListShowsNoItemForAnIndexOutsideIt)
{
    TForm* form = MakeForm("list");
    auto* list = new TComboBox(form);
    list->Items = {"a", "b"};
    list->SetItemIndex(7);
    form->Show();
    for (const int index : {1, 2, -1, -5, 0}) {
        SCOPED_TRACE(index);
        list->SetItemIndex(index);
        // The fake fails the test when the core hands it an index outside the list.
        EXPECT_EQ(View("list")->ItemIndexes[0], index == 2 || index == -5 ? -1 : index);
    }
    delete form;
}

TEST_F(FormRulesTest, TheFocusGoesToTheActiveControlOrElseTheFirstInTabOrderAtEveryActivation)
{
    const struct
    {
        const char* Name;
        bool WithActiveControl;
        int Expected; // index of the control focused at the showing
    } cases[] = {
        {"the active control", true, 2},
        {"without one, the first in tab order", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(c.Name);
        auto* label = new TLabel(form); // 0: takes no focus
        auto* ok = new TButton(form);   // 1
        ok->TabOrder = 0;
        auto* edit = new TEdit(form); // 2
        edit->TabOrder = 1;
        label->SetCaption("ﾌｧｲﾙ名；");
        if (c.WithActiveControl)
            form->SetActiveControl(edit);
        form->Show();
        TFakeFormView* view = View(c.Name);
        EXPECT_EQ(view->Focused, c.Expected);
        // The user moves the focus; the window is deactivated and activated again: the focus comes back
        // to where the user left it, whatever the window system did meanwhile.
        view->SetFocus(c.Expected == 1 ? 2 : 1);
        const int left = view->Focused;
        view->Focused = -1;
        view->Events.Activated();
        EXPECT_EQ(view->Focused, left);
        delete form;
    }
}

TEST_F(FormRulesTest, AModalFormDisablesTheOtherVisibleFormsUntilItCloses)
{
    TForm* settings = MakeForm("settings");
    TForm* hidden = MakeForm("hidden");
    TForm* about = MakeForm("about");
    TForm* prompt = MakeForm("prompt");
    settings->Show();
    FUser.Check([&] {
        EXPECT_FALSE(settings->Enabled());
        EXPECT_FALSE(View("settings")->Enabled);
        EXPECT_TRUE(about->Enabled());
        EXPECT_TRUE(hidden->Enabled());
        // A modal form over a modal form disables that one too, and gives it back enabled.
        prompt->SetModalResult(mrNone);
        FUser.Check([&] {
            EXPECT_FALSE(View("about")->Enabled);
            EXPECT_FALSE(View("settings")->Enabled);
            EXPECT_TRUE(View("prompt")->Enabled);
            prompt->SetModalResult(mrOk);
        });
        EXPECT_EQ(prompt->ShowModal(), mrOk);
        EXPECT_TRUE(View("about")->Enabled);
        EXPECT_FALSE(View("settings")->Enabled);
        about->SetModalResult(mrOk);
    });
    EXPECT_EQ(about->ShowModal(), mrOk);
    EXPECT_TRUE(settings->Enabled());
    EXPECT_TRUE(View("settings")->Enabled);
    delete settings;
    delete hidden;
    delete about;
    delete prompt;
}

TEST_F(FormRulesTest, AFormDestroyedWhileDisabledIsLeftAlone)
{
    TForm* settings = MakeForm("settings");
    TForm* about = MakeForm("about");
    settings->Show();
    FUser.Check([&] {
        delete settings;
        about->SetModalResult(mrOk);
    });
    EXPECT_EQ(about->ShowModal(), mrOk);
    delete about;
}

TEST_F(FormRulesTest, TheErrorAndFatalBoxesDisableEveryFormWhileOpen)
{
    const struct
    {
        const char* Name;
        void (*Report)(TApplication& application);
        std::size_t Errors;
        std::size_t Fatal;
    } boxes[] = {
        {"error box", [](TApplication& a) { a.HandleException(std::runtime_error("書き込めません")); }, 1, 0},
        {"fatal box", [](TApplication& a) { a.ShowLastResort(std::runtime_error("書き込めません")); }, 0, 1},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.Name);
        FPlatform.FakeForms.Errors.clear();
        FPlatform.FakeForms.Fatal.clear();
        TForm* settings = MakeForm("settings");
        TForm* hidden = MakeForm("hidden");
        settings->Show();
        bool checked = false;
        FPlatform.FakeForms.DuringBox = [&] {
            EXPECT_FALSE(View("settings")->Enabled);
            EXPECT_TRUE(hidden->Enabled());
            checked = true;
        };
        box.Report(FApplication);
        EXPECT_TRUE(checked);
        EXPECT_TRUE(View("settings")->Enabled);
        ASSERT_EQ(FPlatform.FakeForms.Errors.size(), box.Errors);
        ASSERT_EQ(FPlatform.FakeForms.Fatal.size(), box.Fatal);
        if (box.Errors == 1) {
            EXPECT_EQ(FPlatform.FakeForms.Errors[0].Text, "書き込めません.");
        }
        delete settings;
        delete hidden;
    }
}

} // namespace
} // namespace quillbox::test
