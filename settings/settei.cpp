/*
 * Builds the settings dialog from a table of controls, binds its handlers by name, and loads and
 * saves the two naming styles. FormCreate reads both styles from the store into this file's
 * globals and selects them in the lists. 設定完了! takes the lists' selections, writes them back and
 * hides the form, while ｷｬﾝｾﾙ only hides it. Each handler opens its own store inside a block, so
 * the store's keys are closed before the lists are touched or the form hides.
 */
#include "settings/settei.h"

#include "classlib/FormLoader.h"
#include "platform/Platform.h"
#include "settings/RegIniFile.h"
#include "settings/SettingsSchema.h"

#include <cstdint>

// The dialog's one instance; the destructor clears it so that no stale pointer outlives the form.
Tform2* form2 = nullptr;

namespace {

using C = quillbox::TControlKind;

// The styles as last loaded, or as last taken from the lists by 設定完了!.
std::int32_t GDirectoryStyle = 0;
std::int32_t GFileStyle = 0;

const TFormResource& Resource()
{
    static const TFormResource resource{
        .Caption = "設定",
        .Bounds = {195, 195, 435, 161},
        .Font = {"ＭＳ Ｐゴシック", 15, false, false, 0},
        .OnCreate = "FormCreate",
        .Components =
            {
                {.Name = "Button1",
                 .Control = {.Kind = C::Button, .Bounds = {112, 88, 75, 25}, .Caption = "設定完了!"},
                 .TabOrder = 0,
                 .OnClick = "Button1Click"},
                {.Name = "Button2",
                 .Control = {.Kind = C::Button, .Bounds = {224, 88, 75, 25}, .Caption = "ｷｬﾝｾﾙ"},
                 .TabOrder = 1,
                 .OnClick = "Button2Click"},
                {.Name = "ComboBox1",
                 .Control = {.Kind = C::ComboBox,
                             .Bounds = {112, 8, 193, 23},
                             .Items = {"980304", "980304(水)", "98年3月4日", "98年3月4日(水)"},
                             .ItemHeight = 15},
                 .TabOrder = 2},
                {.Name = "ComboBox2",
                 .Control = {.Kind = C::ComboBox,
                             .Bounds = {112, 48, 193, 23},
                             .Items = {"番号順(1,2,3,・・・)", "自分で付ける"},
                             .ItemHeight = 15},
                 .TabOrder = 3},
                {.Name = "Label1", .Control = {.Kind = C::Label, .Bounds = {24, 16, 77, 15}, .Caption = "ﾃﾞｨﾚｸﾄﾘ名を"}},
                {.Name = "Label2", .Control = {.Kind = C::Label, .Bounds = {312, 16, 53, 15}, .Caption = "と付ける"}},
                {.Name = "Label3", .Control = {.Kind = C::Label, .Bounds = {40, 48, 61, 15}, .Caption = "ﾌｧｲﾙ名を"}},
                {.Name = "Label4", .Control = {.Kind = C::Label, .Bounds = {312, 56, 53, 15}, .Caption = "と付ける"}},
            },
    };
    return resource;
}

std::int32_t SelectedStyle(const TComboBox& list)
{
    // A list with nothing selected reports -1, which is saved as style 0, the first item, rather
    // than as a negative style.
    return list.ItemIndex() < 0 ? 0 : list.ItemIndex();
}

} // namespace

Tform2::Tform2(TComponent* owner) : TForm(owner)
{
    // Loading resolves each event name in the table through MethodAddress, so a name it does not
    // know gets an empty handler.
    LoadFormResource(*this, Resource(), [this](const std::string& name) { return MethodAddress(name); });
    Button1 = FindAs<TButton>(*this, "Button1");
    Button2 = FindAs<TButton>(*this, "Button2");
    ComboBox1 = FindAs<TComboBox>(*this, "ComboBox1");
    ComboBox2 = FindAs<TComboBox>(*this, "ComboBox2");
    Label1 = FindAs<TLabel>(*this, "Label1");
    Label2 = FindAs<TLabel>(*this, "Label2");
    Label3 = FindAs<TLabel>(*this, "Label3");
    Label4 = FindAs<TLabel>(*this, "Label4");
    // Comes after every lookup, because FormCreate, named as the form's OnCreate, uses ComboBox1
    // and ComboBox2.
    DoCreate();
}

Tform2::~Tform2()
{
    if (form2 == this)
        form2 = nullptr;
}

TNotifyEvent Tform2::MethodAddress(const std::string& name)
{
    if (name == "Button1Click")
        return TNotifyEvent::Of<&Tform2::Button1Click>(this);
    if (name == "Button2Click")
        return TNotifyEvent::Of<&Tform2::Button2Click>(this);
    if (name == "FormCreate")
        return TNotifyEvent::Of<&Tform2::FormCreate>(this);
    return {};
}

void Tform2::FormCreate(TObject*)
{
    {
        TRegIniFile store(quillbox::Platform().Registry(), quillbox::settings::KRoot);
        GDirectoryStyle = quillbox::settings::Read(store, quillbox::settings::KDirectoryStyle);
        GFileStyle = quillbox::settings::Read(store, quillbox::settings::KFileStyle);
    }
    // The stored value selects the list item as read; for example, a stored 2 selects 98年3月4日, the
    // third item.
    ComboBox1->SetItemIndex(GDirectoryStyle);
    ComboBox2->SetItemIndex(GFileStyle);
}

void Tform2::Button1Click(TObject*)
{
    // The globals take the new selection before the writes, so if a write throws, the globals hold
    // the new styles while the store may not.
    GDirectoryStyle = SelectedStyle(*ComboBox1);
    GFileStyle = SelectedStyle(*ComboBox2);
    {
        TRegIniFile store(quillbox::Platform().Registry(), quillbox::settings::KRoot);
        quillbox::settings::Write(store, quillbox::settings::KDirectoryStyle, GDirectoryStyle);
        quillbox::settings::Write(store, quillbox::settings::KFileStyle, GFileStyle);
    }
    Hide();
}

void Tform2::Button2Click(TObject*)
{
    Hide();
}
