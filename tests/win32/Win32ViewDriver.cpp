// The Windows views under the form view contract, under wine64.

#include "TestWindows.h"
#include "contract/FormViewContract.h"

#include "platform/win32/MessageLoop.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32FormView.h"

#include <chrono>
#include <thread>

namespace quillbox::test {
namespace {

using quillbox::win32::DispatchWaitingMessages;
using quillbox::win32::TWin32FormView;

// Drives real Win32 form views for the shared form view contract. Input is made from the messages
// a user's actions produce, and state is read back from the windows and scaled to design units.
class TWin32ViewDriver final : public IViewDriver
{
public:
    IForms& Forms() override { return FPlatform.Platform.Forms(); }
    // Pumps messages until done holds, so the views keep working while the contract waits.
    bool WaitFor(const std::function<bool()>& done) override { return win32::test::PumpFor(done); }
    void Settle() override
    {
        DispatchWaitingMessages();
        // Dispatches what waits, gives the system 10 ms for any messages it posts in reply, then
        // dispatches those too.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        DispatchWaitingMessages();
    }
    // Bounds and heights may differ by two design units, which allows for rounding when scaling
    // back from the window's DPI.
    int Tolerance() const override { return 2; }

    void Click(IFormView& view, int control) override
    {
        // A press and a release on the button: it takes the focus, then reports the click.
        ::SendMessageW(Handle(view, control), BM_CLICK, 0, 0);
    }
    void Type(IFormView& view, int control, const std::string& text) override
    {
        // All text is selected first, so the typed characters replace it. Each UTF-16 unit then
        // goes as its own WM_CHAR, so a character outside the basic plane takes two.
        const HWND edit = Handle(view, control);
        ::SendMessageW(edit, EM_SETSEL, win32::ToWParam(~0u), -1);
        for (const wchar_t ch : win32::Utf8ToWide(text))
            ::SendMessageW(edit, WM_CHAR, ch, 1);
    }
    void Pick(IFormView& view, int control, int item) override
    {
        // The arrow keys on the closed list pick the next or the previous item, as the user does.
        const HWND list = Handle(view, control);
        // At most 16 steps, so a list that ignores the keys cannot hang the test; the selection is
        // read again after every key.
        for (int step = 0; step < 16; ++step) {
            const auto current = static_cast<int>(::SendMessageW(list, CB_GETCURSEL, 0, 0));
            if (current == item)
                break;
            ::SendMessageW(list, WM_KEYDOWN, current < item ? VK_DOWN : VK_UP, 0);
        }
    }
    void Press(IFormView& view, int control, TKey key, TShiftState shift) override
    {
        // Indexed by TKey's value, so its order must match Return, Escape, Tab.
        static const WPARAM keys[] = {VK_RETURN, VK_ESCAPE, VK_TAB};
        // As the keyboard driver queues it, with the modifiers held; with Alt a key is a system key.
        BYTE state[256] = {};
        state[VK_SHIFT] = (shift & ssShift) != 0 ? 0x80 : 0;
        state[VK_CONTROL] = (shift & ssCtrl) != 0 ? 0x80 : 0;
        state[VK_MENU] = (shift & ssAlt) != 0 ? 0x80 : 0;
        ::SetKeyboardState(state);
        // With Alt the message is WM_SYSKEYDOWN and lParam bit 29, the context code, is set; the
        // repeat count is 1 either way.
        const bool alt = (shift & ssAlt) != 0;
        ::PostMessageW(Handle(view, control), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, keys[static_cast<int>(key)],
                       alt ? (1 | (1 << 29)) : 1);
        // Dispatched while the modifiers are still set, so handlers reading the keyboard state see
        // them. The cleared state afterwards leaves no key held for later steps.
        DispatchWaitingMessages();
        BYTE released[256] = {};
        ::SetKeyboardState(released);
    }
    // The close command of the system menu, as the caption's close button sends it.
    void CloseBox(IFormView& view) override { ::SendMessageW(Win32(view).Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }

    std::string Text(IFormView& view, int control) override
    {
        return win32::WideToUtf8(TWin32FormView::TextOf(Handle(view, control)));
    }
    int ItemIndex(IFormView& view, int control) override
    {
        return static_cast<int>(::SendMessageW(Handle(view, control), CB_GETCURSEL, 0, 0));
    }
    int ItemHeight(IFormView& view, int control) override
    {
        const auto height = static_cast<int>(::SendMessageW(Handle(view, control), CB_GETITEMHEIGHT, 0, 0));
        // CB_GETITEMHEIGHT gives pixels at the window's DPI; they are scaled back to design units
        // for the comparison.
        return win32::ScaleToDesign(height, win32::DpiOfWindow(Win32(view).Handle()));
    }
    TRect ControlBounds(IFormView& view, int control) override
    {
        const RECT rect = win32::test::RectInParent(Handle(view, control));
        const UINT dpi = win32::DpiOfWindow(Win32(view).Handle());
        return {win32::ScaleToDesign(rect.left, dpi), win32::ScaleToDesign(rect.top, dpi),
                win32::ScaleToDesign(rect.right - rect.left, dpi), win32::ScaleToDesign(rect.bottom - rect.top, dpi)};
    }
    bool Visible(IFormView& view) override { return ::IsWindowVisible(Win32(view).Handle()) != FALSE; }
    bool Enabled(IFormView& view) override { return ::IsWindowEnabled(Win32(view).Handle()) != FALSE; }
    int Focused(IFormView& view) override
    {
        const HWND focus = ::GetFocus();
        // Controls are numbered from 0 until ControlHandle gives null; -1 means the focus is on
        // none of them.
        for (int i = 0; Win32(view).ControlHandle(i) != nullptr; ++i)
            if (Win32(view).ControlHandle(i) == focus)
                return i;
        return -1;
    }
    bool LooksDefault(IFormView& view, int control) override
    {
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(Handle(view, control), GWL_STYLE));
        // A default button has BS_DEFPUSHBUTTON as its type within BS_TYPEMASK.
        return (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    }
    bool Owned(IFormView& view) override
    {
        // True only when the owner is the application window, not just any window.
        return ::GetWindow(Win32(view).Handle(), GW_OWNER) == FPlatform.Platform.Win32Windows().ApplicationWindow();
    }

private:
    // Every view given to this driver must be a TWin32FormView; the cast does no check.
    static TWin32FormView& Win32(IFormView& view) { return static_cast<TWin32FormView&>(view); }
    static HWND Handle(IFormView& view, int control) { return Win32(view).ControlHandle(control); }

    // The platform the views run on, alive as long as the driver.
    win32::test::TPlatformFixture FPlatform;
};

} // namespace

// The contract tests obtain their driver through this factory.
std::unique_ptr<IViewDriver> MakeViewDriver()
{
    return std::make_unique<TWin32ViewDriver>();
}

} // namespace quillbox::test
