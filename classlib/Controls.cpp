// The controls of the class library's forms: what each does on its own, and the sizes the auto-sized
// ones take. The form (Forms.cpp) hands their changes to its platform view.
#include "classlib/Forms.h"

#include <cstddef>

using quillbox::TControlKind;
using quillbox::TRect;

namespace {

// An icon's own size in .ico pixels: the width and height bytes of the first directory entry (0 is
// 256), or 32 for what is not an icon.
quillbox::TSize IconSize(const std::string& ico)
{
    constexpr std::size_t KDirectory = 6;
    constexpr std::size_t KEntry = 16;
    // The first 6 bytes are the directory header: bytes 2 and 3 must hold type 1, and bytes 4 and
    // 5 a count other than 0. Data shorter than that header plus one 16-byte entry falls back to
    // 32 by 32.
    if (ico.size() < KDirectory + KEntry || ico[2] != 1 || ico[3] != 0 || (ico[4] == 0 && ico[5] == 0))
        return {32, 32};
    // The byte is read unsigned, so 0x30 gives 48 and 0 gives 256.
    const auto side = [](char byte) { return byte == 0 ? 256 : static_cast<int>(static_cast<unsigned char>(byte)); };
    return {side(ico[KDirectory]), side(ico[KDirectory + 1])};
}

// Pictures are drawn at 96 pixels to the inch.
std::int32_t PictureToDesign(std::int32_t pixels)
{
    constexpr std::int32_t KPictureDpi = 96;
    // Adding half of 96 before the division rounds to the nearest unit instead of down.
    return (pixels * quillbox::KDesignDpi + KPictureDpi / 2) / KPictureDpi;
}

} // namespace

TControl::TControl(TForm* form, TControlKind kind) : TComponent(form), FForm(form), FKind(kind)
{
    // The form's index for this control is what every view call uses to name it.
    FIndex = form->AddControl(this);
}

TControl* TControl::Create(TForm* form, TControlKind kind)
{
    switch (kind) {
    case TControlKind::Label:
        return new TLabel(form);
    case TControlKind::Button:
        return new TButton(form);
    case TControlKind::Edit:
        return new TEdit(form);
    case TControlKind::ComboBox:
        return new TComboBox(form);
    case TControlKind::Panel:
        return new TPanel(form);
    case TControlKind::Image:
        return new TImage(form);
    }
    // Reached only for a value outside the enumerators listed.
    return nullptr;
}

quillbox::TControlDesc TControl::Describe() const
{
    quillbox::TControlDesc c;
    c.Kind = FKind;
    // -1 stands for a control placed directly on the form.
    c.Parent = Parent != nullptr ? Parent->Index() : -1;
    c.Bounds = Bounds;
    c.Font = ParentFont ? FForm->Font : Font;
    c.Caption = FCaption;
    c.TabStop = TabStop();
    return c;
}

void TControl::Changed(quillbox::IFormView& view)
{
    // The caption goes to the view before Realize, so an auto-sized control measures the new text.
    view.SetText(FIndex, FCaption);
    Realize(view);
}

bool TControl::TabStop() const
{
    return FKind == TControlKind::Button || FKind == TControlKind::Edit || FKind == TControlKind::ComboBox;
}

void TControl::SetCaption(const std::string& caption)
{
    // An unchanged caption does not notify the form.
    if (caption == FCaption)
        return;
    FCaption = caption;
    FForm->ControlChanged(this);
}

void TControl::SetFocus()
{
    FForm->SetActiveControl(this);
}

void TControl::SetBounds(TRect bounds)
{
    Bounds = bounds;
    FForm->ControlMoved(this);
}

void TButton::Click()
{
    // The modal result is set before OnClick runs, and even when no handler is assigned.
    Form()->SetModalResult(ModalResult);
    if (OnClick.Assigned())
        OnClick(this);
}

void TComboBox::SetItemIndex(int index)
{
    FItemIndex = Clamped(index);
    Form()->ControlChanged(this);
}

bool TLabel::Wraps() const
{
    // A caption without a space is never wrapped, even with WordWrap on.
    return WordWrap && FCaption.find(' ') != std::string::npos;
}

quillbox::TControlDesc TLabel::Describe() const
{
    quillbox::TControlDesc c = TControl::Describe();
    c.Alignment = Alignment;
    c.WordWrap = Wraps();
    c.AutoSize = AutoSize;
    return c;
}

void TLabel::Assign(const quillbox::TControlDesc& desc)
{
    Alignment = desc.Alignment;
    WordWrap = desc.WordWrap;
}

void TLabel::Realize(quillbox::IFormView& view)
{
    if (!AutoSize)
        return;
    // Only auto-sized labels take the measured size, and the view is told the new bounds at once.
    Bounds = FittedBounds(view.TextExtent(Index(), MeasuredText(), WrapWidth()));
    view.SetControlBounds(Index(), Bounds);
}

void TLabel::Changed(quillbox::IFormView& view)
{
    view.SetText(Index(), FCaption);
    view.SetWordWrap(Index(), Wraps());
    Realize(view);
}

quillbox::TControlDesc TButton::Describe() const
{
    quillbox::TControlDesc c = TControl::Describe();
    // A button is drawn as the default when the form's DefaultLook points at it.
    c.Default = Form()->DefaultLook() == this;
    return c;
}

quillbox::TControlDesc TComboBox::Describe() const
{
    quillbox::TControlDesc c = TControl::Describe();
    c.Items = Items;
    c.ItemHeight = ItemHeight;
    return c;
}

void TComboBox::Assign(const quillbox::TControlDesc& desc)
{
    Items = desc.Items;
    ItemHeight = desc.ItemHeight;
}

void TComboBox::Realize(quillbox::IFormView& view)
{
    view.SetItemIndex(Index(), FItemIndex);
}

quillbox::TControlDesc TPanel::Describe() const
{
    quillbox::TControlDesc c = TControl::Describe();
    c.Lowered = Lowered;
    return c;
}

quillbox::TControlDesc TImage::Describe() const
{
    quillbox::TControlDesc c = TControl::Describe();
    c.Image = Picture;
    c.Icon = StandardIcon;
    c.AutoSize = AutoSize;
    // An auto-sized image reports its fitted size to the view, while Bounds itself keeps its
    // stored size.
    c.Bounds = FittedBounds();
    return c;
}

void TImage::Assign(const quillbox::TControlDesc& desc)
{
    Picture = desc.Image;
    StandardIcon = desc.Icon;
    AutoSize = desc.AutoSize;
}

TRect TLabel::FittedBounds(quillbox::TSize extent) const
{
    TRect fitted = Bounds;
    // A right-aligned label keeps its right edge. For example, Left 100 and Width 80 with an
    // extent of 50 become Left 130 and Width 50, still ending at 180.
    if (Alignment == quillbox::TAlignment::Right)
        fitted.Left += Bounds.Width - extent.Width;
    fitted.Width = extent.Width;
    fitted.Height = extent.Height;
    return fitted;
}

TRect TImage::FittedBounds() const
{
    if (!AutoSize)
        return Bounds;
    // An empty picture falls back to 32 by 32, the same size IconSize gives for data that is not
    // an icon.
    const quillbox::TSize size = Picture.empty() ? quillbox::TSize{32, 32} : IconSize(Picture);
    return {Bounds.Left, Bounds.Top, PictureToDesign(size.Width), PictureToDesign(size.Height)};
}
