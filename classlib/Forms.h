#pragma once

#include "classlib/Classes.h"
#include "platform/FormView.h"

#include <memory>
#include <string>
#include <vector>

// The class library's forms and controls. A form keeps all of its logic here (modal showing and the
// windows it disables, keyboard navigation and the first focus, default and cancel buttons, focus-entry
// events, closing rules, auto-sizing, list indexes, the guard around every report) and drives a thin
// platform view that only measures, draws the controls and reports what the user does.

class TForm;

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

enum class TPosition { poDesigned, poScreenCenter };

enum class TFormStyle { fsNormal, fsStayOnTop };

// A control on a form. Its index is its place in the form's control list, which is how the platform
// view names it. Each kind describes itself to the view, reads itself from a description and brings
// a view in line with itself, so that a property of one kind is handled in that kind's class alone.
class TControl : public TComponent
{
public:
    TControl(TForm* form, quillbox::TControlKind kind);
    // A control of that kind on the form.
    static TControl* Create(TForm* form, quillbox::TControlKind kind);

    TForm* Form() const { return FForm; }
    quillbox::TControlKind Kind() const { return FKind; }
    int Index() const { return FIndex; }
    bool TabStop() const;

    TControl* Parent = nullptr; // a panel, or null for the form itself
    quillbox::TRect Bounds;
    quillbox::TFontDesc Font;
    bool ParentFont = true;
    int TabOrder = -1;
    TNotifyEvent OnEnter;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption);

    // Gives the control the keyboard focus and makes it its form's active control.
    void SetFocus();
    // Moves the control, also on a form whose view exists already (an auto-sized one fits itself again).
    void SetBounds(quillbox::TRect bounds);

    // The control as its form's view draws it.
    virtual quillbox::TControlDesc Describe() const;
    // Takes the properties of its kind that a description states (a form resource's control).
    virtual void Assign(const quillbox::TControlDesc& desc) { static_cast<void>(desc); }

protected:
    friend class TForm;
    // Brings a view just made from Describe in line with what a description can't say: the size an
    // auto-sized control takes there, a list's selected item.
    virtual void Realize(quillbox::IFormView& view) { static_cast<void>(view); }
    // Shows a change of the caption (or of the list's index) in the view.
    virtual void Changed(quillbox::IFormView& view);
    std::string FCaption;

private:
    TForm* FForm;
    quillbox::TControlKind FKind;
    int FIndex;
};

// With AutoSize, a label takes the size of its caption whenever the caption changes: a right-aligned
// label keeps its right edge, any other its left edge, and a word-wrapping one breaks its lines at its
// width.
class TLabel : public TControl
{
public:
    explicit TLabel(TForm* form) : TControl(form, quillbox::TControlKind::Label) {}
    quillbox::TAlignment Alignment = quillbox::TAlignment::Left;
    bool WordWrap = false;
    bool AutoSize = true;

    // The bounds the caption takes, measured as `extent` (TextExtent of MeasuredText at WrapWidth).
    quillbox::TRect FittedBounds(quillbox::TSize extent) const;
    // A word-wrapping label breaks its lines only at spaces, so a caption without one never wraps.
    bool Wraps() const;
    std::int32_t WrapWidth() const { return Wraps() ? Bounds.Width : 0; }
    // An empty caption measures as a single space: one line of the font's height.
    std::string MeasuredText() const { return FCaption.empty() ? std::string(" ") : FCaption; }

    quillbox::TControlDesc Describe() const override;
    // A label always sizes itself to its caption, whatever the description's AutoSize says.
    void Assign(const quillbox::TControlDesc& desc) override;

protected:
    void Realize(quillbox::IFormView& view) override;
    void Changed(quillbox::IFormView& view) override;
};

class TButton : public TControl
{
public:
    explicit TButton(TForm* form) : TControl(form, quillbox::TControlKind::Button) {}
    bool Default = false; // clicked by Enter, and drawn as the default button, when the focus is not on a button
    bool Cancel = false;  // clicked by Esc
    int ModalResult = mrNone;
    TNotifyEvent OnClick;

    // Sets the form's modal result to the button's, then runs OnClick.
    void Click();

    // Drawn as the default button when it is the form's DefaultLook.
    quillbox::TControlDesc Describe() const override;
    void Assign(const quillbox::TControlDesc& desc) override { Default = desc.Default; }
};

class TEdit : public TControl
{
public:
    explicit TEdit(TForm* form) : TControl(form, quillbox::TControlKind::Edit) {}
    const std::string& Text() const { return FCaption; }
    void SetText(const std::string& text) { SetCaption(text); }
    void Clear() { SetText(std::string()); }
};

// A drop-down list: the user can only pick one of its items.
class TComboBox : public TControl
{
public:
    explicit TComboBox(TForm* form) : TControl(form, quillbox::TControlKind::ComboBox) {}
    std::vector<std::string> Items;
    int ItemHeight = 0;

    // -1 when no item is selected.
    int ItemIndex() const { return FItemIndex; }
    // An index outside the items leaves no item selected.
    void SetItemIndex(int index);

    quillbox::TControlDesc Describe() const override;
    void Assign(const quillbox::TControlDesc& desc) override;

protected:
    void Realize(quillbox::IFormView& view) override;
    void Changed(quillbox::IFormView& view) override { Realize(view); }

private:
    friend class TForm;
    // -1 for an index outside the items.
    int Clamped(int index) const { return index >= 0 && static_cast<std::size_t>(index) < Items.size() ? index : -1; }
    int FItemIndex = -1;
};

class TPanel : public TControl
{
public:
    explicit TPanel(TForm* form) : TControl(form, quillbox::TControlKind::Panel) {}
    bool Lowered = false;

    quillbox::TControlDesc Describe() const override;
    void Assign(const quillbox::TControlDesc& desc) override { Lowered = desc.Lowered; }
};

// With AutoSize, an image takes its picture's own size: the first image of the .ico, at 96 pixels per
// inch (a standard icon is 32 pixels there), scaled to the design density, KDesignDpi.
class TImage : public TControl
{
public:
    explicit TImage(TForm* form) : TControl(form, quillbox::TControlKind::Image) {}
    std::string Picture; // the bytes of an .ico file
    quillbox::TDialogIcon StandardIcon = quillbox::TDialogIcon::None;
    bool AutoSize = false;

    // The bounds the picture takes (Bounds when not AutoSize).
    quillbox::TRect FittedBounds() const;

    // At its fitted bounds.
    quillbox::TControlDesc Describe() const override;
    void Assign(const quillbox::TControlDesc& desc) override;
};

// What a modal form or a message box does to the other forms: for its lifetime every other visible,
// enabled form is disabled (takes no input). Each is enabled again when it ends, or by Enable, unless it
// has been destroyed meanwhile.
class TTaskWindowsDisabled
{
public:
    // `except`: the modal form itself, or null for a message box.
    explicit TTaskWindowsDisabled(const TForm* except);
    TTaskWindowsDisabled(const TTaskWindowsDisabled&) = delete;
    TTaskWindowsDisabled& operator=(const TTaskWindowsDisabled&) = delete;
    ~TTaskWindowsDisabled() { Enable(); }

    // Enables them now rather than at the end.
    void Enable() noexcept;

private:
    std::vector<TForm*> FDisabled;
};

// A top-level window. It is created hidden; its platform view is made when it is first shown. Every
// form is owned by the application's hidden window, so none has a taskbar button of its own.
class TForm : public TComponent, private quillbox::IFormEvents
{
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption;
    quillbox::TRect Bounds; // outer bounds (or the client area with ClientSize)
    bool ClientSize = false;
    TPosition Position = TPosition::poDesigned;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    quillbox::TBorderStyle BorderStyle = quillbox::TBorderStyle::Sizeable;
    quillbox::TFontDesc Font;
    std::string Icon; // the bytes of the window's own .ico; empty for the application's
    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;

    bool Visible() const { return FVisible; }
    bool Enabled() const { return FEnabled; }
    bool Modal() const { return FModal; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int result);
    TControl* ActiveControl() const { return FActiveControl; }
    // Makes the control the active one, and gives it the keyboard focus when the form is visible.
    void SetActiveControl(TControl* control);
    // The button drawn as the default one: the focused button while a button has the focus, otherwise
    // the default button (null: none).
    TButton* DefaultLook() const;
    const std::vector<TControl*>& Controls() const { return FControls; }

    // Makes the form's platform view, hidden, unless it has one: from then on the auto-sized controls
    // have the size their content takes on this platform.
    void HandleNeeded();
    // Makes the form visible and brings it to the front, also when it is visible already.
    void Show();
    void Hide();
    // Shows the form modally: refuses a visible or modal form (EInvalidOperation), disables the other
    // forms, shows it, fires activation, resets the modal result, runs a nested loop until a modal result
    // is set or the application ends (mrCancel), enables the others, hides the form and returns the
    // result.
    int ShowModal();
    // A modal form closes with mrCancel; the main form ends the application; any other form hides.
    void Close();

protected:
    // Runs OnCreate under the error report. The form loader calls it once the resource is read.
    void DoCreate();

private:
    friend class TControl;
    friend class TComboBox;
    friend class TTaskWindowsDisabled;
    int AddControl(TControl* control);
    // The control of a platform report's index, or null for one outside the list.
    TControl* ControlAt(int index) const;
    void ControlChanged(TControl* control);
    void ControlMoved(TControl* control);
    void SetEnabled(bool enabled);
    quillbox::TFormDesc Describe() const;
    void ShowView();
    void Activate();
    void SelectNext(TControl* from, bool forward);
    TButton* FindButton(bool wantDefault) const;
    void ShowDefaultLook();
    template <class F>
    void Guarded(F&& handler) noexcept;

    // The platform's reports.
    void Activated() noexcept override;
    void CloseRequested() noexcept override;
    void FocusEntered(int control) noexcept override;
    void Clicked(int control) noexcept override;
    bool KeyPressed(int control, quillbox::TKey key, quillbox::TShiftState shift) noexcept override;
    void TextEdited(int control, const std::string& text) noexcept override;
    void ItemSelected(int control, int index) noexcept override;
    void Moved(quillbox::TRect bounds) noexcept override;

    std::unique_ptr<quillbox::IFormView> FView;
    std::vector<TControl*> FControls;
    TControl* FActiveControl = nullptr;
    TControl* FFocused = nullptr;
    int FDefaultLook = -1; // the index of the button the view draws as the default one
    bool FVisible = false;
    bool FEnabled = true;
    bool FModal = false;
    bool FPlaced = false;
    int FModalResult = mrNone;
};
