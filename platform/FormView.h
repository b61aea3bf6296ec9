#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillbox {

// The forms' design density: every TRect and font height of the core is in pixels at this many per
// inch, as the resources were laid out; each platform scales them to its screen.
inline constexpr int KDesignDpi = 120;

// A rectangle in design pixels (KDesignDpi pixels per inch). The platform scales it to the screen.
struct TRect
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const TRect&) const = default;
};

struct TSize
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const TSize&) const = default;
};

struct TFontDesc
{
    std::string Name{};       // as the resource names it; the platform substitutes what it has
    std::int32_t Height = 15; // character height in design pixels
    bool Bold = false;
    bool Italic = false;
    std::uint32_t Color = 0; // 0x00BBGGRR
};

enum class TControlKind {
    Label,
    Button,
    Edit,
    ComboBox, // a drop-down list: the user picks one of its items, types nothing
    Panel,
    Image
};

enum class TAlignment { Left, Center, Right };

enum class TDialogIcon { None, Question, Error };

// One control's properties: as a form resource states them and as the platform draws them. Controls
// are numbered by their index in TFormDesc::Controls; a control's parent comes before it.
struct TControlDesc
{
    TControlKind Kind = TControlKind::Label;
    int Parent = -1; // index of the parent panel, or -1 for the form itself
    TRect Bounds{};  // relative to the parent; the core has already sized what sizes itself
    TFontDesc Font{};
    std::string Caption{};                // label, button; the initial text of an edit box
    std::vector<std::string> Items{};     // drop-down list
    std::string Image{};                  // image: the bytes of an .ico file
    TDialogIcon Icon = TDialogIcon::None; // image: a standard icon instead of Image
    TAlignment Alignment = TAlignment::Left;
    bool WordWrap = false;       // label: its lines break at spaces (the core decides whether they do)
    bool AutoSize = false;       // image: the core sizes it to its picture
    bool Lowered = false;        // panel: lowered bevel
    bool TabStop = false;        // takes the focus from the keyboard
    bool Default = false;        // button: drawn as the default button (the core decides which looks so)
    std::int32_t ItemHeight = 0; // drop-down list: the height of its items in design pixels; 0 for the font's
};

enum class TBorderStyle {
    Sizeable, // title bar, system menu, minimise and maximise boxes, resizable frame
    Dialog    // fixed size, dialog frame, a close box only
};

// A form as the platform draws it.
struct TFormDesc
{
    std::string Caption;
    TRect Bounds;            // outer bounds, or the client area when ClientSize is set
    bool ClientSize = false; // Bounds.Width/Height give the client area
    TBorderStyle Border = TBorderStyle::Sizeable;
    bool StayOnTop = false;
    TFontDesc Font;
    std::string Icon; // the window's icon: the bytes of an .ico file; empty for the application's
    std::vector<TControlDesc> Controls;
};

// Keys the form itself may handle; the platform does no keyboard navigation of its own.
enum class TKey { Enter, Escape, Tab };

// The modifier keys held with a key, a set of flags.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssCtrl = 2;
inline constexpr TShiftState ssAlt = 4;

// What the user does to a form, reported by the platform on the GUI thread. The core handles each
// report completely (it may run nested loops inside it) and never lets an exception out, so a view
// calls these straight from its window procedure or event handler.
class IFormEvents
{
public:
    IFormEvents() = default;
    IFormEvents(const IFormEvents&) = delete;
    IFormEvents& operator=(const IFormEvents&) = delete;
    virtual ~IFormEvents() = default;

    // The window became the active window.
    virtual void Activated() noexcept = 0;
    // The close box, the system menu's close or its keyboard equivalent.
    virtual void CloseRequested() noexcept = 0;
    // The keyboard focus moved onto a control, whatever moved it (a click, SetFocus).
    virtual void FocusEntered(int control) noexcept = 0;
    // A button was clicked (mouse release on it, or Space while it has the focus).
    virtual void Clicked(int control) noexcept = 0;
    // Enter, Escape or Tab pressed with the modifiers `shift` while `control` has the focus (-1: none).
    // True when the form took it as one of its own keys; otherwise the control gets the key as usual.
    virtual bool KeyPressed(int control, TKey key, TShiftState shift) noexcept = 0;
    // The user changed an edit box's text, or picked an item of a drop-down list.
    virtual void TextEdited(int control, const std::string& text) noexcept = 0;
    virtual void ItemSelected(int control, int index) noexcept = 0;
    // The user moved or resized the window (design pixels, in the measure of TFormDesc::Bounds: the
    // outer top-left, and the client size when ClientSize is set).
    virtual void Moved(TRect bounds) noexcept = 0;
};

// The platform's window for one form. It starts hidden; it reports to the IFormEvents it was made with.
// It measures, draws and reports input; every rule of the forms (which edge an auto-sized label keeps,
// whether a label wraps, list indexes, focus, which keys are the form's, default and cancel buttons and
// which button looks default, which windows a modal form disables) is the core's.
class IFormView
{
public:
    IFormView() = default;
    IFormView(const IFormView&) = delete;
    IFormView& operator=(const IFormView&) = delete;
    virtual ~IFormView() = default;

    virtual void SetBounds(TRect bounds) = 0;
    // Places a control, relative to its parent, in design pixels.
    virtual void SetControlBounds(int control, TRect bounds) = 0;
    // The size `text` takes in the control's font, in design pixels. With wrapWidth > 0 the lines break
    // at spaces to fit that width, as a word-wrapping label draws them; a word wider than the width
    // stays whole on its line.
    virtual TSize TextExtent(int control, const std::string& text, std::int32_t wrapWidth) = 0;
    // Shows the window at its bounds and makes it the active window.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // A disabled window takes no input, reports none and cannot be activated; the core disables the
    // other windows while a form is modal or an error box is open.
    virtual void SetEnabled(bool enabled) = 0;
    virtual void BringToFront() = 0;
    // Gives the control the keyboard focus; the platform reports FocusEntered when it arrives.
    virtual void SetFocus(int control) = 0;
    virtual void SetText(int control, const std::string& text) = 0;
    // Whether a label breaks its lines at spaces to fit its width.
    virtual void SetWordWrap(int control, bool wordWrap) = 0;
    // Draws this button as the default button and every other one as an ordinary button (-1: none).
    virtual void SetDefaultLook(int control) = 0;
    // `index` is one of the list's items, or -1 for none.
    virtual void SetItemIndex(int control, int index) = 0;
};

// Forms, loops and message boxes.
class IForms
{
public:
    IForms() = default;
    IForms(const IForms&) = delete;
    IForms& operator=(const IForms&) = delete;
    virtual ~IForms() = default;

    // The view of a form, hidden. Every form's window is owned by the application's hidden window: no
    // taskbar button of its own, and kept above it.
    virtual std::unique_ptr<IFormView> CreateView(const TFormDesc& desc, IFormEvents& events) = 0;

    // The screen's size in design pixels.
    virtual TRect Screen() = 0;

    // Delivers messages and user input until `done` is true; checked after every delivery. Used for
    // the application's main loop and every nested modal loop. It also returns, with `done` still
    // false, when the session ends or the platform is told to quit: the application is ending then.
    virtual void RunLoop(const std::function<bool()>& done) = 0;
    // Makes the innermost RunLoop check `done` now (after a change made outside a delivery).
    virtual void WakeUp() = 0;

    // The error report's box: error icon, an OK button, owned by the application's window. Modal;
    // returns when the user has closed it. The core disables its forms around it.
    virtual void ErrorBox(const std::string& caption, const std::string& text) = 0;
    // The last-resort report's box: task-modal, error icon, an OK button. The core disables its forms
    // around it.
    virtual void FatalBox(const std::string& caption, const std::string& text) = 0;
    // An error report that opens no box, since a box of the same text is open already: where the
    // platform keeps a log of its boxes (stderr on Linux), it is written there as a box's would be.
    virtual void RepeatedError(const std::string& caption, const std::string& text) = 0;
};

} // namespace quillbox
