/*
 * Polls Quillbox's windows under Wine until a given state holds, so a test types only when the
 * next key will land. Each wait hands a predicate to WaitUntil, which checks it every 20 ms and
 * returns 0 once it holds or 1 after the deadline. The predicates read window classes, GUI thread
 * info and the head of the clipboard viewer chain.
 */
#include "E2eWaits.h"

namespace quillbox::e2e {

std::wstring ClassOf(HWND wnd)
{
    // If GetClassNameW fails, the buffer stays zeroed and the result is an empty string that
    // matches no class.
    wchar_t name[256] = {};
    ::GetClassNameW(wnd, name, 256);
    return name;
}

int WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        // The condition is tested before the deadline, so even zero patience gets one check.
        if (std::chrono::steady_clock::now() > deadline)
            return 1;
        ::Sleep(20);
    }
    return 0;
}

namespace {

GUITHREADINFO ThreadInfoOf(HWND wnd)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Flags are cleared on failure, so the menu-mode test reads as not yet in a menu.
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(wnd, nullptr), &info))
        info.flags = 0;
    return info;
}

BOOL CALLBACK FindShownList(HWND wnd, LPARAM found)
{
    if (::IsWindowVisible(wnd) && ClassOf(wnd) == L"ComboLBox") {
        *reinterpret_cast<bool*>(found) = true;
        // Returning FALSE stops EnumWindows at the first visible drop-down list.
        return FALSE;
    }
    return TRUE;
}

} // namespace

int WaitForMenuLoop()
{
    return WaitUntil([] {
        const HWND menu = ::FindWindowW(L"#32768", nullptr);
        // The loop announces itself by the menu mode that comes with the capture it takes.
        return menu != nullptr && ::IsWindowVisible(menu) &&
               (ThreadInfoOf(menu).flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0;
    });
}

int WaitForDropDownList(bool shown)
{
    return WaitUntil([shown] {
        bool found = false;
        ::EnumWindows(&FindShownList, reinterpret_cast<LPARAM>(&found));
        // Comparing with shown lets one predicate wait both for a list to open and for it to
        // close.
        return found == shown;
    });
}

int WaitForFocusIn(const wchar_t* caption)
{
    return WaitUntil([caption] {
        const HWND wnd = ::FindWindowW(nullptr, caption);
        if (wnd == nullptr || !::IsWindowVisible(wnd))
            return false;
        const GUITHREADINFO info = ThreadInfoOf(wnd);
        return info.hwndActive == wnd && info.hwndFocus != nullptr &&
               (info.hwndFocus == wnd || ::IsChild(wnd, info.hwndFocus));
    });
}

int WaitForViewerClass(const wchar_t* className)
{
    return WaitUntil([className] {
        const HWND head = ::GetClipboardViewer();
        return head != nullptr && ClassOf(head) == className;
    });
}

} // namespace quillbox::e2e
