/*
 * Keeps only the head of the clipboard viewer chain and sends it messages through FSend, and each
 * member passes them on to the next itself.
 */
#include "platform/ViewerChain.h"

namespace quillbox {

THandle TViewerChain::SetClipboardViewer(THandle wnd)
{
    const THandle previous = FHead;
    FHead = wnd;
    FSend(wnd, wm::WM_DRAWCLIPBOARD, 0, 0);
    return previous;
}

bool TViewerChain::ChangeClipboardChain(THandle wnd, THandle next)
{
    if (FHead == wnd)
        FHead = next;
    else if (FHead != 0)
        FSend(FHead, wm::WM_CHANGECBCHAIN, wnd, next);
    return true;
}

void TViewerChain::ClipboardChanged()
{
    if (FHead != 0)
        FSend(FHead, wm::WM_DRAWCLIPBOARD, 0, 0);
}

} // namespace quillbox
