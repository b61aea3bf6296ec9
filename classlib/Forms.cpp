#include "classlib/Forms.h"

#include "classlib/Application.h"
#include "classlib/Exceptions.h"
#include "platform/Platform.h"
#include "platform/ScopeExit.h"

#include <algorithm>
#include <utility>

using quillbox::TControlKind;

namespace {

// Every form in existence, in the order they were made.
std::vector<TForm*>& AllForms()
{
    static std::vector<TForm*> forms;
    return forms;
}

} // namespace

TForm::TForm(TComponent* owner) : TComponent(owner)
{
    AllForms().push_back(this);
}

TForm::~TForm()
{
    std::erase(AllForms(), this);
}

TTaskWindowsDisabled::TTaskWindowsDisabled(const TForm* except)
{
    for (TForm* form : AllForms())
        if (form != except && form->FVisible && form->FEnabled) {
            form->SetEnabled(false);
            FDisabled.push_back(form);
        }
}

void TTaskWindowsDisabled::Enable() noexcept
{
    for (TForm* form : std::exchange(FDisabled, {}))
        if (std::find(AllForms().begin(), AllForms().end(), form) != AllForms().end())
            form->SetEnabled(true);
}

void TForm::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    if (FView)
        FView->SetEnabled(enabled);
}

TControl* TForm::ControlAt(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < FControls.size() ? FControls[static_cast<std::size_t>(index)]
                                                                            : nullptr;
}

int TForm::AddControl(TControl* control)
{
    FControls.push_back(control);
    return static_cast<int>(FControls.size()) - 1;
}

void TForm::SetModalResult(int result)
{
    FModalResult = result;
    if (result != mrNone && FModal)
        quillbox::Platform().Forms().WakeUp();
}

void TForm::SetActiveControl(TControl* control)
{
    FActiveControl = control;
    if (FVisible && control != nullptr)
        FView->SetFocus(control->Index());
}

void TForm::ControlChanged(TControl* control)
{
    if (FView)
        control->Changed(*FView);
}

quillbox::TFormDesc TForm::Describe() const
{
    quillbox::TFormDesc desc;
    desc.Caption = Caption;
    desc.Bounds = Bounds;
    desc.ClientSize = ClientSize;
    desc.Border = BorderStyle;
    desc.StayOnTop = FormStyle == TFormStyle::fsStayOnTop;
    desc.Font = Font;
    desc.Icon = Icon;
    for (const TControl* control : FControls)
        desc.Controls.push_back(control->Describe());
    return desc;
}

void TForm::HandleNeeded()
{
    if (FView)
        return;
    FView = quillbox::Platform().Forms().CreateView(Describe(), *this);
    const TButton* looksDefault = DefaultLook();
    FDefaultLook = looksDefault != nullptr ? looksDefault->Index() : -1;
    for (TControl* control : FControls)
        control->Realize(*FView);
}

void TForm::ControlMoved(TControl* control)
{
    if (!FView)
        return;
    FView->SetControlBounds(control->Index(), control->Bounds);
    control->Realize(*FView);
}

void TForm::ShowView()
{
    auto& forms = quillbox::Platform().Forms();
    HandleNeeded();
    // Centred at the first showing; from then on the form stays where the user left it.
    if (Position == TPosition::poScreenCenter && !FPlaced) {
        const quillbox::TRect screen = forms.Screen();
        Bounds.Left = std::max(0, (screen.Width - Bounds.Width) / 2);
        Bounds.Top = std::max(0, (screen.Height - Bounds.Height) / 2);
    }
    FPlaced = true;
    FView->SetBounds(Bounds);
    FVisible = true;
    FView->Show();
}

void TForm::Show()
{
    if (FVisible) {
        FView->BringToFront();
        return;
    }
    ShowView();
}

void TForm::Hide()
{
    if (!FVisible)
        return;
    FVisible = false;
    FFocused = nullptr;
    FView->Hide();
    ShowDefaultLook();
}

int TForm::ShowModal()
{
    if (FVisible || FModal)
        throw EInvalidOperation("表示されているｳｨﾝﾄﾞｳをﾓｰﾀﾞﾙにすることはできません");
    FModal = true;
    const quillbox::TScopeExit leave([this]() noexcept { FModal = false; });
    TTaskWindowsDisabled others(this);
    ShowView();
    Activate();
    FModalResult = mrNone;
    quillbox::Platform().Forms().RunLoop([this] {
        if (Application != nullptr && Application->Terminated() && FModalResult == mrNone)
            FModalResult = mrCancel;
        return FModalResult != mrNone;
    });
    // A loop that returns by itself means the application is ending.
    if (FModalResult == mrNone) {
        FModalResult = mrCancel;
        if (Application != nullptr)
            Application->Terminate();
    }
    // Enabled again before the form goes, so that the window system hands the activation back to one
    // of them rather than to another program.
    others.Enable();
    Hide();
    return FModalResult;
}

void TForm::Close()
{
    if (FModal)
        SetModalResult(mrCancel);
    else if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::DoCreate()
{
    Guarded([this] {
        if (OnCreate.Assigned())
            OnCreate(this);
    });
}

void TForm::Activate()
{
    // A form without an active control gives the focus to its first control in tab order, so that
    // Enter and the keys reach a control from the first showing on, whichever view draws it.
    if (FActiveControl == nullptr && FVisible)
        SelectNext(nullptr, true);
    else if (FActiveControl != nullptr && FVisible)
        FView->SetFocus(FActiveControl->Index());
    if (OnActivate.Assigned())
        OnActivate(this);
}

// Every report of the view passes here: what a handler raises goes to the error report, and the
// program goes on. Without an application to report it, or for what is no std::exception, the
// program ends (the function is noexcept).
template <class F>
void TForm::Guarded(F&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        if (Application == nullptr)
            std::terminate();
        Application->HandleException(e);
    }
}

void TForm::SelectNext(TControl* from, bool forward)
{
    std::vector<TControl*> order;
    for (TControl* control : FControls)
        if (control->TabStop())
            order.push_back(control);
    if (order.empty())
        return;
    std::stable_sort(order.begin(), order.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });
    auto at = std::find(order.begin(), order.end(), from);
    std::size_t next = 0;
    if (at == order.end())
        next = forward ? 0 : order.size() - 1;
    else {
        const auto here = static_cast<std::size_t>(at - order.begin());
        next = forward ? (here + 1) % order.size() : (here + order.size() - 1) % order.size();
    }
    SetActiveControl(order[next]);
}

TButton* TForm::FindButton(bool wantDefault) const
{
    for (TControl* control : FControls)
        if (auto* button = dynamic_cast<TButton*>(control))
            if (wantDefault ? button->Default : button->Cancel)
                return button;
    return nullptr;
}

TButton* TForm::DefaultLook() const
{
    if (auto* focused = dynamic_cast<TButton*>(FFocused))
        return focused;
    return FindButton(true);
}

void TForm::ShowDefaultLook()
{
    const TButton* button = DefaultLook();
    const int index = button != nullptr ? button->Index() : -1;
    if (FView && index != FDefaultLook) {
        FDefaultLook = index;
        FView->SetDefaultLook(index);
    }
}

void TForm::Activated() noexcept
{
    Guarded([this] { Activate(); });
}

void TForm::CloseRequested() noexcept
{
    Guarded([this] { Close(); });
}

void TForm::FocusEntered(int control) noexcept
{
    Guarded([this, control] {
        TControl* entered = ControlAt(control);
        if (entered == nullptr || entered == FFocused)
            return;
        FFocused = entered;
        FActiveControl = entered;
        ShowDefaultLook();
        if (entered->OnEnter.Assigned())
            entered->OnEnter(entered);
    });
}

void TForm::Clicked(int control) noexcept
{
    Guarded([this, control] {
        if (auto* button = dynamic_cast<TButton*>(ControlAt(control)))
            button->Click();
    });
}

bool TForm::KeyPressed(int control, quillbox::TKey key, quillbox::TShiftState shift) noexcept
{
    // As the class library's dialog keys: Tab moves the focus with or without Shift (backwards with it),
    // Tab counts alone or with Shift (backwards then), Enter and Esc count alone; with Ctrl or Alt held
    // the key is the control's.
    using quillbox::TKey;
    const bool tab = key == TKey::Tab && (shift & ~quillbox::ssShift) == 0;
    if (!tab && shift != 0)
        return false;
    Guarded([this, control, key, shift] {
        TControl* focused = ControlAt(control) != nullptr ? ControlAt(control) : FFocused;
        switch (key) {
        case TKey::Tab:
            SelectNext(focused, (shift & quillbox::ssShift) == 0);
            break;
        case TKey::Enter:
            // Enter presses the focused button, or else the default button.
            if (auto* button = dynamic_cast<TButton*>(focused))
                button->Click();
            else if (TButton* byDefault = FindButton(true))
                byDefault->Click();
            break;
        case TKey::Escape:
            if (TButton* cancel = FindButton(false))
                cancel->Click();
            break;
        }
    });
    return true;
}

void TForm::TextEdited(int control, const std::string& text) noexcept
{
    Guarded([this, control, &text] {
        if (TControl* edited = ControlAt(control))
            edited->FCaption = text;
    });
}

void TForm::ItemSelected(int control, int index) noexcept
{
    Guarded([this, control, index] {
        if (auto* combo = dynamic_cast<TComboBox*>(ControlAt(control)))
            combo->FItemIndex = combo->Clamped(index);
    });
}

void TForm::Moved(quillbox::TRect bounds) noexcept
{
    Bounds = bounds;
}
