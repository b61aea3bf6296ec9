/*
 * Checks LoadFormResource in four ways. Every form of the program builds from its resource. A name
 * in a resource that resolves to no method, parent or control stops the load with EResourceError.
 * Resolved handlers are bound. What a resource states about its controls reaches the fake
 * platform's view unchanged. TSmallForm supplies a resolver that knows only the method "Known", so
 * the tests can misspell any other name.
 */
#include "classlib/FormLoader.h"

#include "app/txtQuillbox.h"
#include "dialogs/filename.h"
#include "dialogs/versioninfo.h"
#include "settings/settei.h"

#include "classlib/Application.h"

#include "fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace quillbox::test {
namespace {

class FormLoaderTest : public ::testing::Test
{
protected:
    // FPlatform is declared before FApplication, so it is built first and destroyed last.
    TFakePlatform FPlatform;
    TApplication FApplication;
};

// Every form of the program loads: each name its resource gives resolves to a component or a method.
TEST_F(FormLoaderTest, EveryFormOfTheProgramLoads)
{
    // Each constructor loads its form's resource, so any unresolved name would throw here.
    // Deleting the form at once also runs its teardown.
    EXPECT_NO_THROW(delete new TForm1(&FApplication));
    EXPECT_NO_THROW(delete new Tform2(&FApplication));
    EXPECT_NO_THROW(delete new TForm3(&FApplication));
    EXPECT_NO_THROW(delete new TAboutBox(&FApplication));
}

// A form with one published method, "Known".
class TSmallForm : public TForm
{
public:
    explicit TSmallForm(TComponent* owner) : TForm(owner) {}
    void Known(TObject*) { ++Calls; }
    // The resolver returns an empty TNotifyEvent for any name but "Known". The load treats that
    // empty event as unresolved and throws.
    void Load(const TFormResource& resource)
    {
        LoadFormResource(*this, resource, [this](const std::string& name) {
            return name == "Known" ? TNotifyEvent::Of<&TSmallForm::Known>(this) : TNotifyEvent{};
        });
    }
    // Counts the calls to Known. It shows whether a bound handler fired and how often.
    int Calls = 0;
};

// A minimal button entry, 75 by 25 at the origin. Every case below starts from it as
// Components[0].
TComponentResource Button(std::string name)
{
    return {.Name = std::move(name), .Control = {.Kind = TControlKind::Button, .Bounds = {0, 0, 75, 25}}};
}

TEST_F(FormLoaderTest, ANameThatResolvesToNothingStopsTheLoad)
{
    const struct
    {
        const char* Name;
        std::function<void(TFormResource&)> Misspell;
    } cases[] = {
        {"OnCreate", [](TFormResource& r) { r.OnCreate = "FormCraete"; }},
        {"OnActivate", [](TFormResource& r) { r.OnActivate = "FormActivat"; }},
        {"a button's OnClick", [](TFormResource& r) { r.Components[0].OnClick = "Button1Clik"; }},
        {"a control's OnEnter", [](TFormResource& r) { r.Components[0].OnEnter = "Button1Entr"; }},
        {"a menu item's OnClick",
         [](TFormResource& r) {
             // The popup menu exists, so the item's parent resolves and only its OnClick is wrong.
             r.Components.push_back({.Kind = TResourceKind::PopupMenu, .Name = "PopupMenu1"});
             r.Components.push_back(
                 {.Kind = TResourceKind::MenuItem, .Name = "K1", .Parent = "PopupMenu1", .OnClick = "K1Clik"});
         }},
        {"a detector's OnClipChange",
         [](TFormResource& r) {
             r.Components.push_back(
                 {.Kind = TResourceKind::ClipDetector, .Name = "VxClipDetector1", .OnClipChange = "Change"});
         }},
        {"a control's parent", [](TFormResource& r) { r.Components[0].Parent = "Panel9"; }},
        {"a menu item's menu",
         [](TFormResource& r) {
             // No PopupMenu9 exists, so the lookup of the item's menu fails.
             r.Components.push_back({.Kind = TResourceKind::MenuItem, .Name = "K1", .Parent = "PopupMenu9"});
         }},
        {"the active control", [](TFormResource& r) { r.ActiveControl = "Edit9"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh resource for each case keeps one misspelling out of the next case.
        TFormResource resource{.Components = {Button("Button1")}};
        c.Misspell(resource);
        auto* form = new TSmallForm(&FApplication);
        // The form is deleted after the throw, so a form whose load failed halfway must still tear
        // down.
        EXPECT_THROW(form->Load(resource), EResourceError);
        delete form;
    }
}

TEST_F(FormLoaderTest, ResolvedNamesAreBound)
{
    TFormResource resource{.OnCreate = "Known", .Components = {Button("Button1")}};
    resource.Components[0].OnClick = "Known";
    auto* form = new TSmallForm(&FApplication);
    form->Load(resource);
    FindAs<TButton>(*form, "Button1")->Click();
    // The count is 1 after one click, so loading bound OnCreate without calling it.
    EXPECT_EQ(form->Calls, 1);
    EXPECT_TRUE(form->OnCreate.Assigned());
    delete form;
}

// What the resource states of a control reaches the platform's view as it was stated.
TEST_F(FormLoaderTest, AControlReachesTheViewAsTheResourceStatesIt)
{
    // ComboBox1 gives no font and takes the form's font. Button1 sets OwnFont and keeps its bold
    // Century. Button1 names Panel1 as its parent.
    TFormResource resource{
        .Caption = "設定",
        .Bounds = {0, 0, 300, 200},
        .Font = {"ＭＳ Ｐゴシック", 15, false, false, 0},
        .Components = {{.Name = "ComboBox1",
                        .Control = {.Kind = TControlKind::ComboBox,
                                    .Bounds = {112, 8, 193, 23},
                                    .Items = {"980304", "980304(水)"},
                                    .ItemHeight = 15},
                        .TabOrder = 2},
                       {.Name = "Panel1", .Control = {.Kind = TControlKind::Panel, .Lowered = true}},
                       {.Name = "Button1",
                        .Parent = "Panel1",
                        .Control = {.Kind = TControlKind::Button,
                                    .Bounds = {4, 4, 75, 25},
                                    .Font = {"Century", 17, true, false, 0xFF},
                                    .Caption = "OK",
                                    .Default = true},
                        .OwnFont = true}},
    };
    auto* form = new TSmallForm(&FApplication);
    form->Load(resource);
    form->Show();
    TFakeFormView* view = FPlatform.FakeForms.Visible("設定");
    ASSERT_NE(view, nullptr);
    // The view lists controls in resource order: 0 is the combo box, 1 the panel, 2 the button.
    const TControlDesc& list = view->Desc.Controls[0];
    EXPECT_EQ(list.Items, (std::vector<std::string>{"980304", "980304(水)"}));
    EXPECT_EQ(list.ItemHeight, 15);
    // The resource gives the combo box only a TabOrder, yet the view marks it as a tab stop.
    EXPECT_TRUE(list.TabStop);
    EXPECT_EQ(list.Font.Name, "ＭＳ Ｐゴシック");
    EXPECT_TRUE(view->Desc.Controls[1].Lowered);
    const TControlDesc& button = view->Desc.Controls[2];
    // The view gives a parent as an index into Controls, so Panel1 becomes 1.
    EXPECT_EQ(button.Parent, 1);
    EXPECT_EQ(button.Caption, "OK");
    EXPECT_TRUE(button.Default);
    EXPECT_EQ(button.Font.Name, "Century");
    EXPECT_TRUE(button.Font.Bold);
    delete form;
}

} // namespace
} // namespace quillbox::test
