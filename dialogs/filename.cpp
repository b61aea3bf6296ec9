/*
 * Defines a stay-on-top dialog with an OK button, an edit box and two labels. A static form
 * resource states its caption, bounds, font, icon and controls. The constructor loads that
 * resource, binding the named handlers through MethodAddress, then finds the controls by name and
 * runs OnCreate. Form3 points to an instance and is cleared when that instance is destroyed.
 */
#include "dialogs/filename.h"

#include "classlib/FormLoader.h"
#include "resources/Icons.h"

TForm3* Form3 = nullptr;

namespace {

using C = quillbox::TControlKind;

const TFormResource& Resource()
{
    // A function-local static, built at first use and shared by every instance.
    static const TFormResource resource{
        .Caption = "ﾌｧｲﾙ名を付ける",
        .Bounds = {262, 217, 278, 142},
        .Position = TPosition::poScreenCenter,
        .FormStyle = TFormStyle::fsStayOnTop,
        .Font = {"ＭＳ Ｐゴシック", 15, false, false, 0},
        .Icon = quillbox::resources::PromptIcon(),
        .ActiveControl = "Edit1",
        .OnActivate = "FormActivate",
        .Components =
            {
                {.Name = "Button1",
                 .Control = {.Kind = C::Button, .Bounds = {40, 56, 193, 25}, .Caption = "OK", .Default = true},
                 .TabOrder = 0,
                 .ModalResult = mrOk,
                 .OnClick = "Button1Click",
                 .OnEnter = "Button1Enter"},
                {.Name = "Label1", .Control = {.Kind = C::Label, .Bounds = {8, 8, 57, 15}, .Caption = "ﾌｧｲﾙ名；"}},
                {.Name = "Edit1", .Control = {.Kind = C::Edit, .Bounds = {24, 24, 217, 23}}, .TabOrder = 1},
                {.Name = "Label2",
                 .Control = {.Kind = C::Label,
                             .Bounds = {32, 88, 201, 15},
                             .Caption = "拡張子(.txt)は付けないで下さい"}},
            },
    };
    return resource;
}

} // namespace

TForm3::TForm3(TComponent* owner) : TForm(owner)
{
    // Each handler name in the resource is resolved through MethodAddress.
    LoadFormResource(*this, Resource(), [this](const std::string& name) { return MethodAddress(name); });
    Button1 = FindAs<TButton>(*this, "Button1");
    Label1 = FindAs<TLabel>(*this, "Label1");
    Edit1 = FindAs<TEdit>(*this, "Edit1");
    Label2 = FindAs<TLabel>(*this, "Label2");
    // Runs after the lookups, so OnCreate sees every control field already set.
    DoCreate();
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}

TNotifyEvent TForm3::MethodAddress(const std::string& name)
{
    if (name == "FormActivate")
        return TNotifyEvent::Of<&TForm3::FormActivate>(this);
    if (name == "Button1Click")
        return TNotifyEvent::Of<&TForm3::Button1Click>(this);
    if (name == "Button1Enter")
        return TNotifyEvent::Of<&TForm3::Button1Enter>(this);
    // An unknown name yields an empty event, so nothing is bound for it.
    return {};
}

void TForm3::FormActivate(TObject*)
{
    // Runs on each activation, so a name typed on an earlier showing is cleared and the edit box
    // takes the focus.
    Edit1->Clear();
    Edit1->SetFocus();
}

void TForm3::Button1Click(TObject*)
{
    Form3->SetModalResult(mrOk);
}

void TForm3::Button1Enter(TObject*)
{
    Form3->SetModalResult(mrOk);
}
