#pragma once

#include "classlib/Forms.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Forms stated as data, the way a form resource states them, and the one loader that builds them.
// A control's properties are stated in the shape the platform view draws them (TControlDesc); the
// resource adds what only the class library reads: names, handler names, tab order and buttons' roles.

// What a resource entry makes: a control (of its TControlDesc::Kind) or a non-visual component.
enum class TResourceKind { Control, PopupMenu, MenuItem, TrayIcon, ClipDetector };

// One component of a form resource. Only the fields its kind has are read; a label always sizes
// itself to its caption, whatever Control.AutoSize says.
struct TComponentResource
{
    TResourceKind Kind = TResourceKind::Control;
    std::string Name{};
    std::string Parent{}; // a control's panel, a menu item's menu
    quillbox::TControlDesc Control{};
    bool OwnFont = false; // the control has Control.Font instead of the form's
    int TabOrder = -1;
    bool Cancel = false;
    int ModalResult = mrNone;
    std::string Caption{};      // menu item
    std::string_view Picture{}; // tray icon: the bytes of an .ico file
    std::string TipHelp{};      // tray icon
    std::string LBPopupMenu{};  // tray icon: the name of its left-button menu
    std::string OnClick{};      // handler names, looked up in the form's published methods
    std::string OnEnter{};
    std::string OnClipChange{};
};

struct TFormResource
{
    std::string Caption{};
    quillbox::TRect Bounds{};
    bool ClientSize = false;
    TPosition Position = TPosition::poDesigned;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    quillbox::TBorderStyle BorderStyle = quillbox::TBorderStyle::Sizeable;
    quillbox::TFontDesc Font{};
    std::string_view Icon{};
    std::string ActiveControl{};
    std::string OnCreate{};
    std::string OnActivate{};
    std::vector<TComponentResource> Components{};
};

// A form's published methods by name; an unknown name gives an unassigned event.
using TMethodTable = std::function<TNotifyEvent(const std::string& name)>;

// A resource that names a component or a method the form does not have. Raised while the form is
// loaded, so that a misspelt name stops the program at start-up instead of leaving an event unset.
class EResourceError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Builds the form's components from the resource in order, each marked as loading while its
// properties are read, then calls Loaded on each, the way the class library's reader does: a
// detector joins the viewer chain the moment its handler is set, a tray icon is added once all is read.
void LoadFormResource(TForm& form, const TFormResource& resource, const TMethodTable& methods);

[[noreturn]] void RaiseMissingComponent(const std::string& name);

// The form's component of that name and class; raises when there is none (a resource fault).
template <class T>
T* FindAs(const TForm& form, const std::string& name)
{
    auto* found = dynamic_cast<T*>(form.FindComponent(name));
    if (found == nullptr)
        RaiseMissingComponent(name);
    return found;
}
