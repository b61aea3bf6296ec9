/*
 * Builds and runs a message box on a fresh TForm for each call. The caption and icon follow the
 * type, a label holds the message, and only the buttons asked for are added. The view is then
 * created so that the label's measured bounds can size the form before ShowModal runs it. The
 * unique_ptr destroys the form when the function returns or throws.
 */
#include "classlib/Dialogs.h"

#include "classlib/Application.h"
#include "classlib/Forms.h"

#include <algorithm>
#include <memory>

namespace {

// Any value not matched in the switch, mtConfirmation included, gets the confirmation caption.
const char* CaptionOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return "警告";
    case TMsgDlgType::mtError:
        return "エラー";
    case TMsgDlgType::mtInformation:
        return "情報";
    case TMsgDlgType::mtConfirmation:
        break;
    }
    return "確認";
}

} // namespace

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/)
{
    constexpr int KMargin = 16;
    constexpr int KIcon = 32;
    constexpr int KButtonWidth = 94;
    constexpr int KButtonHeight = 31;
    constexpr int KButtonGap = 8;

    // A form of its own for every showing, owned by the application like any other.
    std::unique_ptr<TForm> dialog = std::make_unique<TForm>(Application);
    dialog->Caption = CaptionOf(type);
    dialog->Position = TPosition::poScreenCenter;
    dialog->BorderStyle = quillbox::TBorderStyle::Dialog;
    dialog->ClientSize = true;
    dialog->Font = {"ＭＳ Ｐゴシック", 15, false, false, 0};

    auto* icon = new TImage(dialog.get());
    // Only confirmation shows the question icon; warning, error and information all show the error
    // icon.
    icon->StandardIcon =
        type == TMsgDlgType::mtConfirmation ? quillbox::TDialogIcon::Question : quillbox::TDialogIcon::Error;
    icon->Bounds = {KMargin, KMargin, KIcon, KIcon};

    auto* text = new TLabel(dialog.get());
    text->SetCaption(message);
    // The 15-pixel label is centred on the icon: its top is 16 + (32 - 15) / 2 = 24.
    text->Bounds = {KMargin + KIcon + KMargin, KMargin + (KIcon - 15) / 2, 0, 15};

    std::vector<TButton*> shown;
    if (buttons & mbOK) {
        auto* ok = new TButton(dialog.get());
        ok->SetCaption("OK");
        ok->ModalResult = mrOk;
        ok->Default = true;
        shown.push_back(ok);
    }
    if (buttons & mbCancel) {
        auto* cancel = new TButton(dialog.get());
        cancel->SetCaption("ｷｬﾝｾﾙ");
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
        shown.push_back(cancel);
    }

    // The form is laid out around its message as the platform measures it, which only its view can do.
    dialog->HandleNeeded();
    const quillbox::TRect measured = text->Bounds;
    // For both buttons this is 2 * (94 + 8) - 8 = 196, so the form is at least 228 wide; with no
    // button it is -8, and the width then rests on the label alone.
    const int buttonsWidth = static_cast<int>(shown.size()) * (KButtonWidth + KButtonGap) - KButtonGap;
    const int width = std::max(measured.Left + measured.Width + KMargin, buttonsWidth + 2 * KMargin);
    // The buttons sit below the taller of icon and label: a one-line label ending at 39 gives
    // max(48, 39) + 16 = 64, and a form height of 64 + 31 + 16 = 111.
    const int buttonsTop = std::max(KMargin + KIcon, measured.Top + measured.Height) + KMargin;
    int left = (width - buttonsWidth) / 2;
    int order = 0;
    for (TButton* button : shown) {
        button->SetBounds({left, buttonsTop, KButtonWidth, KButtonHeight});
        button->TabOrder = order++;
        left += KButtonWidth + KButtonGap;
    }
    dialog->Bounds = {0, 0, width, buttonsTop + KButtonHeight + KMargin};
    if (!shown.empty())
        dialog->SetActiveControl(shown.front());
    return dialog->ShowModal();
}
