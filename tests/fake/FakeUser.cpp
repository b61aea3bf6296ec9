/*
 * Each user step becomes a closure queued on the fake forms' script, so nothing happens when a
 * step is called; it runs later, when a loop waits for input. Steps that touch a window go through
 * ActiveView, which takes the last form shown or brought to the front and throws when there is
 * none or it is disabled. Clipboard steps change the fake clipboard and then notify the viewer
 * chain. The tray step sends the callback message straight to the window of the one icon shown.
 */
#include "fake/FakeUser.h"

#include "components/TrayIcon.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace quillbox::test {

// Every step except Choose is queued through here, so the order of calls is the order of playback.
// Returning *this lets steps be chained.
TUser& TUser::Then(std::function<void()> action)
{
    FPlatform.FakeForms.Then(std::move(action));
    return *this;
}

TFakeFormView& TUser::ActiveView()
{
    // The window is found when the step runs, not when it is queued, so a step acts on whatever
    // window is in front at that moment.
    TFakeFormView* view = FPlatform.FakeForms.Active();
    if (view == nullptr)
        throw std::logic_error("no window has the user's attention");
    // A disabled window gets a logic_error instead of the input, and the test fails as the error
    // unwinds.
    if (!view->Enabled)
        throw std::logic_error("the window " + view->Desc.Caption + " is disabled and takes no input");
    return *view;
}

TUser& TUser::Copy(std::string text)
{
    return Then([this, text] {
        FPlatform.FakeClipboard.SetText(text);
        // The text is set before the chain is told, so viewers that read on WM_DRAWCLIPBOARD see
        // the new contents.
        FPlatform.FakeWindows.ClipboardChanged();
    });
}

TUser& TUser::CopyPicture()
{
    return Then([this] {
        FPlatform.FakeClipboard.SetNoText();
        FPlatform.FakeWindows.ClipboardChanged();
    });
}

TUser& TUser::PressTray(bool left)
{
    return Then([this, left] {
        // Exactly one icon must be shown. ASSERT_EQ returns from the lambda when it fails, so no
        // message is sent then.
        ASSERT_EQ(FPlatform.FakeShell.Shown.size(), 1u) << "no tray icon to press";
        const auto [wnd, id] = *FPlatform.FakeShell.Shown.begin();
        auto& windows = FPlatform.FakeWindows;
        // A down and then an up are both sent synchronously. wParam carries the icon ID and lParam
        // carries the mouse message.
        windows.SendMessage(wnd, TTrayIcon::KCallbackMessage, id, left ? wm::WM_LBUTTONDOWN : wm::WM_RBUTTONDOWN);
        windows.SendMessage(wnd, TTrayIcon::KCallbackMessage, id, left ? wm::WM_LBUTTONUP : wm::WM_RBUTTONUP);
    });
}

TUser& TUser::Choose(std::string menuCaption)
{
    // This is queued as a menu choice, not as a runnable action, and a popup menu takes it through
    // TakeMenuChoice.
    FPlatform.FakeForms.ThenChoose(std::move(menuCaption));
    return *this;
}

TUser& TUser::Type(std::string text)
{
    return Then([this, text] {
        TFakeFormView& view = ActiveView();
        ASSERT_GE(view.Focused, 0) << "no control has the focus";
        ASSERT_EQ(view.Desc.Controls[static_cast<std::size_t>(view.Focused)].Kind, TControlKind::Edit);
        // The text is appended to what the control already shows, so Type("ab") followed by
        // Type("c") reports "abc" to TextEdited.
        std::string& shown = view.Texts[static_cast<std::size_t>(view.Focused)];
        shown += text;
        view.Events.TextEdited(view.Focused, shown);
    });
}

TUser& TUser::Key(TKey key, TShiftState shift)
{
    return Then([this, key, shift] {
        TFakeFormView& view = ActiveView();
        // The key goes to the focused control, which is -1 when none has the focus. Whether the
        // key was handled is discarded.
        static_cast<void>(view.Events.KeyPressed(view.Focused, key, shift));
    });
}

TUser& TUser::Click(std::string caption)
{
    return Then([this, caption] {
        TFakeFormView& view = ActiveView();
        const int control = view.Find(caption);
        ASSERT_GE(control, 0) << "no control " << caption << " on " << view.Desc.Caption;
        // The press moves the focus onto the control, the release clicks it.
        if (view.Desc.Controls[static_cast<std::size_t>(control)].TabStop)
            view.SetFocus(control);
        // Only tab-stop controls take the focus, so clicking any other control leaves the focus
        // where it was.
        view.Events.Clicked(control);
    });
}

TUser& TUser::Pick(int list, int item)
{
    return Then([this, list, item] {
        TFakeFormView& view = ActiveView();
        const int control = view.NthOf(TControlKind::ComboBox, list);
        ASSERT_GE(control, 0);
        // The focus moves and the index is stored before ItemSelected runs, so a handler that
        // reads ItemIndexes sees the new item.
        view.SetFocus(control);
        view.ItemIndexes[static_cast<std::size_t>(control)] = item;
        view.Events.ItemSelected(control, item);
    });
}

TUser& TUser::CloseBox()
{
    return Then([this] { ActiveView().Events.CloseRequested(); });
}

TUser& TUser::MoveWindowTo(std::int32_t left, std::int32_t top)
{
    return Then([this, left, top] {
        TFakeFormView& view = ActiveView();
        view.Bounds.Left = left;
        view.Bounds.Top = top;
        view.Events.Moved(view.Bounds);
    });
}

TUser& TUser::Check(std::function<void()> check)
{
    return Then(std::move(check));
}

TUser& TUser::EndSession()
{
    return Then([this] {
        // The end-of-session handler and AfterEndSession run before the forms are marked as ended.
        FPlatform.FakeWindows.EndSession();
        FPlatform.FakeForms.EndSession();
    });
}

} // namespace quillbox::test
