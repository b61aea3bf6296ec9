/*
 * Builds a form's components from a TFormResource. The form's own properties and handlers are set
 * first. Then each entry is made in resource order and named, and a control is also positioned and
 * parented; every handler name is looked up in the method table. Tray icons' menus and the active
 * control are resolved in a second pass, and Loaded is called last, in creation order.
 */
#include "classlib/FormLoader.h"

#include "classlib/Exceptions.h"
#include "classlib/Menus.h"
#include "components/TrayIcon.h"
#include "components/VxClipDetector.h"

#include <stdexcept>

void RaiseMissingComponent(const std::string& name)
{
    // Reached from FindAs when the form has no component of that name and class.
    throw EResourceError("form resource has no component " + name);
}

namespace {

TNotifyEvent Method(const TMethodTable& methods, const std::string& name)
{
    // An empty name leaves the event unassigned without consulting the table; only a non-empty
    // unknown name raises.
    if (name.empty())
        return {};
    TNotifyEvent method = methods(name);
    if (!method.Assigned())
        throw EResourceError("form resource names no method of the form: " + name);
    return method;
}

// A component is loading from the moment it is made, before any of its properties is read, until Loaded.
template <class TMade>
TMade* Loading(TMade* component)
{
    component->BeginLoading();
    return component;
}

TControl* MakeControl(TForm& form, const TComponentResource& res, const TMethodTable& methods)
{
    // A null result from Create is treated as an unknown kind and raises before anything is set on
    // it.
    TControl* control = TControl::Create(&form, res.Control.Kind);
    if (control == nullptr)
        throw EResourceError("form resource has a control of no known kind: " + res.Name);
    Loading(control);
    control->Assign(res.Control);
    // A button's roles are the resource's alone: the view draws none of them.
    if (auto* button = dynamic_cast<TButton*>(control)) {
        button->Cancel = res.Cancel;
        button->ModalResult = res.ModalResult;
        button->OnClick = Method(methods, res.OnClick);
    }
    return control;
}

void ApplyControl(TControl& control, const TComponentResource& res, TForm& form, const TMethodTable& methods)
{
    control.Bounds = res.Control.Bounds;
    control.TabOrder = res.TabOrder;
    if (res.OwnFont) {
        control.ParentFont = false;
        control.Font = res.Control.Font;
    }
    // The parent panel is looked up by name right here, so it must come earlier in the resource;
    // otherwise FindAs raises.
    if (!res.Parent.empty())
        control.Parent = FindAs<TControl>(form, res.Parent);
    control.SetCaption(res.Control.Caption);
    control.OnEnter = Method(methods, res.OnEnter);
}

} // namespace

void LoadFormResource(TForm& form, const TFormResource& res, const TMethodTable& methods)
{
    form.Caption = res.Caption;
    form.Bounds = res.Bounds;
    form.ClientSize = res.ClientSize;
    form.Position = res.Position;
    form.FormStyle = res.FormStyle;
    form.BorderStyle = res.BorderStyle;
    form.Font = res.Font;
    form.Icon = std::string(res.Icon);
    form.OnCreate = Method(methods, res.OnCreate);
    form.OnActivate = Method(methods, res.OnActivate);

    std::vector<TComponent*> loading;
    for (const TComponentResource& c : res.Components) {
        TComponent* made = nullptr;
        switch (c.Kind) {
        case TResourceKind::Control:
            made = MakeControl(form, c, methods);
            break;
        case TResourceKind::PopupMenu:
            made = Loading(new TPopupMenu(&form));
            break;
        case TResourceKind::MenuItem: {
            auto* item = Loading(new TMenuItem(&form));
            item->Caption = c.Caption;
            item->OnClick = Method(methods, c.OnClick);
            // Likewise, a menu item's menu must already have been made, and items join Items in
            // resource order.
            FindAs<TPopupMenu>(form, c.Parent)->Items.push_back(item);
            made = item;
            break;
        }
        case TResourceKind::TrayIcon: {
            auto* tray = Loading(new TTrayIcon(&form));
            tray->Icon()->LoadFromImage(std::string(c.Picture));
            tray->SetTipHelp(c.TipHelp);
            made = tray;
            break;
        }
        case TResourceKind::ClipDetector: {
            auto* detector = Loading(new TVxClipDetector(&form));
            detector->SetOnClipChange(Method(methods, c.OnClipChange));
            made = detector;
            break;
        }
        }
        // Named here so that later entries, and the passes after the loop, can find it with
        // FindAs.
        made->SetName(c.Name);
        if (auto* control = dynamic_cast<TControl*>(made))
            ApplyControl(*control, c, form, methods);
        loading.push_back(made);
    }
    // References to other components are fixed up once all of them exist, as the reader does.
    for (const TComponentResource& c : res.Components)
        if (c.Kind == TResourceKind::TrayIcon && !c.LBPopupMenu.empty())
            FindAs<TTrayIcon>(form, c.Name)->LBPopupMenu = FindAs<TPopupMenu>(form, c.LBPopupMenu);
    // Tray icons' left-button menus are resolved after the loop, so a tray icon may name a menu
    // listed after it; the active control is likewise set while every component is still loading.
    if (!res.ActiveControl.empty())
        form.SetActiveControl(FindAs<TControl>(form, res.ActiveControl));
    // Loaded runs in creation order, only after every cross-reference has been fixed up.
    for (TComponent* component : loading)
        component->Loaded();
}
