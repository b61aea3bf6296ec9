#include "dialogs/versioninfo.h"

#include "classlib/FormLoader.h"
#include "resources/Icons.h"

TAboutBox* AboutBox = nullptr;

namespace {

using C = quillbox::TControlKind;

constexpr std::uint32_t clBlack = 0;

quillbox::TFontDesc Century()
{
    return {"Century", 17, false, false, clBlack};
}

const TFormResource& Resource()
{
    static const TFormResource resource{
        .Caption = "Version Infomation",
        .Bounds = {198, 143, 367, 248},
        .ClientSize = true,
        .Position = TPosition::poScreenCenter,
        .BorderStyle = quillbox::TBorderStyle::Dialog,
        .Font = {"ＭＳ Ｐゴシック", 15, false, false, clBlack},
        .Icon = quillbox::resources::AboutIcon(),
        .ActiveControl = "OKButton",
        .Components =
            {
                {.Name = "Panel1",
                 .Control = {.Kind = C::Panel, .Bounds = {10, 10, 346, 175}, .Lowered = true},
                 .TabOrder = 0},
                {.Name = "OKButton",
                 .Control = {.Kind = C::Button, .Bounds = {48, 195, 265, 41}, .Caption = "OK", .Default = true},
                 .TabOrder = 1,
                 .ModalResult = mrOk},
                {.Name = "ProductName",
                 .Parent = "Panel1",
                 .Control = {.Kind = C::Label,
                             .Bounds = {84, 20, 261, 30},
                             .Font = {"Algerian", 27, true, true, clBlack},
                             .Caption = "Quillbox"},
                 .OwnFont = true},
                {.Name = "Version",
                 .Parent = "Panel1",
                 .Control = {.Kind = C::Label,
                             .Bounds = {116, 49, 108, 21},
                             .Font = Century(),
                             .Caption = "Version   " QUILLBOX_VERSION,
                             .Alignment = quillbox::TAlignment::Center},
                 .OwnFont = true},
                {.Name = "Copyright",
                 .Parent = "Panel1",
                 .Control = {.Kind = C::Label,
                             .Bounds = {58, 82, 256, 17},
                             .Font = {"ＭＳ 明朝", 17, false, false, clBlack},
                             .Caption = "Quillbox 開発チーム"},
                 .OwnFont = true},
                {.Name = "Comments",
                 .Parent = "Panel1",
                 .Control = {.Kind = C::Label,
                             .Bounds = {10, 120, 52, 21},
                             .Font = Century(),
                             .Caption = "E-mail",
                             .WordWrap = true},
                 .OwnFont = true},
                {.Name = "Label1",
                 .Parent = "Panel1",
                 .Control = {.Kind = C::Label, .Bounds = {112, 120, 138, 21}, .Font = Century(), .Caption = "(なし)"},
                 .OwnFont = true},
                {.Name = "Label2",
                 .Parent = "Panel1",
                 .Control = {.Kind = C::Label, .Bounds = {8, 144, 85, 21}, .Font = Century(), .Caption = "HomePage"},
                 .OwnFont = true},
                {.Name = "Label3",
                 .Parent = "Panel1",
                 .Control = {.Kind = C::Label, .Bounds = {112, 144, 230, 21}, .Font = Century(), .Caption = "(なし)"},
                 .OwnFont = true},
                {.Name = "Image1",
                 .Parent = "Panel1",
                 .Control = {.Kind = C::Image,
                             .Bounds = {32, 24, 32, 32},
                             .Image = std::string(quillbox::resources::MainIcon()),
                             .AutoSize = true}},
            },
    };
    return resource;
}

} // namespace

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner)
{
    LoadFormResource(*this, Resource(), [](const std::string&) { return TNotifyEvent{}; });
    Panel1 = FindAs<TPanel>(*this, "Panel1");
    OKButton = FindAs<TButton>(*this, "OKButton");
    ProductName = FindAs<TLabel>(*this, "ProductName");
    Version = FindAs<TLabel>(*this, "Version");
    Copyright = FindAs<TLabel>(*this, "Copyright");
    Comments = FindAs<TLabel>(*this, "Comments");
    Label1 = FindAs<TLabel>(*this, "Label1");
    Label2 = FindAs<TLabel>(*this, "Label2");
    Label3 = FindAs<TLabel>(*this, "Label3");
    Image1 = FindAs<TImage>(*this, "Image1");
    DoCreate();
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}
