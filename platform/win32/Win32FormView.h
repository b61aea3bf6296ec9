#pragma once

#include "platform/FormView.h"
#include "platform/win32/Win32Handles.h"

#include "platform/win32/Win32Api.h"

#include <string>
#include <vector>

namespace quillbox::win32 {

// One form as a real top-level window with native controls, laid out from the core's description
// at the window's density. It does no keyboard navigation of its own and has no dialog manager:
// Tab, Enter and Escape are taken out of the message loop (TakeKey) and reported, and so is every
// focus change, click, user edit, pick, activation, move and close request, while the form is enabled. Nothing the core
// does in answer is undone here: the close box only reports, and the core decides. Invariants: the window's
// GWLP_USERDATA points at this view until its destruction begins; control i of the description is FControls[i], a child
// with the ID i + 1.
class TWin32FormView final : public IFormView
{
public:
    // Makes the window and its controls, hidden. Every form is owned by `owner`, the application's
    // window, so that it has no taskbar button of its own.
    TWin32FormView(HINSTANCE instance, HWND owner, const TFormDesc& desc, IFormEvents& events);
    TWin32FormView(const TWin32FormView&) = delete;
    TWin32FormView& operator=(const TWin32FormView&) = delete;
    ~TWin32FormView() override;

    void SetBounds(TRect bounds) override;
    void SetControlBounds(int control, TRect bounds) override;
    TSize TextExtent(int control, const std::string& text, std::int32_t wrapWidth) override;
    void Show() override;
    void Hide() override;
    void SetEnabled(bool enabled) override;
    void BringToFront() override;
    void SetFocus(int control) override;
    void SetText(int control, const std::string& text) override;
    void SetItemIndex(int control, int index) override;
    void SetWordWrap(int control, bool wordWrap) override;
    void SetDefaultLook(int control) override;

    HWND Handle() const noexcept { return FWnd.Get(); }
    // A window's text, whatever its length.
    static std::wstring TextOf(HWND wnd);
    HWND ControlHandle(int control) const;

    // Reports a key press of Tab, Enter or Escape in an enabled form, with the modifiers held, and tells
    // whether the core took it as the form's own key. Called for every message the thread's loops
    // retrieve; a key the core declines is dispatched as usual.
    static bool TakeKey(const MSG& msg);

    // The window classes of forms and panels, registered once per process.
    static void RegisterClasses(HINSTANCE instance);
    static void UnregisterClasses(HINSTANCE instance);

private:
    static constexpr const wchar_t* KPanelClass = L"QuillboxPanel";
    static constexpr UINT_PTR KSubclassId = 1;

    struct TControl
    {
        TControlDesc Desc;
        HWND Wnd = nullptr;
        TUniqueFont Font;
        TUniqueIcon OwnedIcon;
    };

    static LRESULT CALLBACK FormProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK PanelProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data) noexcept;
    static TWin32FormView* FromWindow(HWND wnd) noexcept;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void HandleCommand(int control, UINT code);
    void HandleActivate(WPARAM wParam);
    void ControlFocused(HWND wnd);
    void CreateControls(HINSTANCE instance);
    void Layout();
    void LayoutControl(TControl& control);
    SIZE MeasureText(const TControl& control, const std::wstring& text, int width) const;
    static DWORD LabelStyle(const TControlDesc& c);
    void ApplyBounds();
    TRect CurrentBounds() const;
    int IndexOf(HWND wnd) const;
    bool Valid(int control) const;

    IFormEvents& FEvents;
    TFormDesc FDesc;
    DWORD FStyle = 0;
    DWORD FExStyle = 0;
    TUniqueWindow FWnd;
    TUniqueIcon FBigIcon;
    TUniqueIcon FSmallIcon;
    std::vector<TControl> FControls;
    UINT FDpi = 96;
    int FPlacing = 0; // >0 while the view moves its own window: no Moved report
    int FQuiet = 0;   // >0 while the view sets a text itself: no TextEdited report
};

} // namespace quillbox::win32
