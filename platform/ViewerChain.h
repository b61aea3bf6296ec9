#pragma once

#include "platform/Messages.h"

#include <cstdint>
#include <functional>

namespace quillbox {

// The clipboard viewer chain as Windows keeps it, for a platform that has none and the fake that stands
// in for one. Like the system's, it knows only the chain's head: each member keeps its own link to the next
// and passes WM_DRAWCLIPBOARD and WM_CHANGECBCHAIN on itself.
class TViewerChain
{
public:
    // How a message reaches a window: synchronously, with the window's answer (0 for no such window).
    using TSend =
        std::function<std::uint32_t(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)>;

    explicit TViewerChain(TSend send) : FSend(std::move(send)) {}

    // IWindows::SetClipboardViewer: `wnd` heads the chain and hears of the clipboard's content at once,
    // inside this call, as on Windows
    // (https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setclipboardviewer).
    THandle SetClipboardViewer(THandle wnd);
    // IWindows::ChangeClipboardChain: the head leaves by handing the head over to `next`; any other member
    // is unlinked by the members before it, told through WM_CHANGECBCHAIN from the head on.
    bool ChangeClipboardChain(THandle wnd, THandle next);
    // The clipboard changed: WM_DRAWCLIPBOARD goes to the head.
    void ClipboardChanged();

    THandle Head() const { return FHead; }

private:
    TSend FSend;
    THandle FHead = 0;
};

} // namespace quillbox
