#pragma once

#include "platform/Messages.h"
#include "platform/ViewerChain.h"

#include <functional>
#include <unordered_map>

namespace quillbox::qt {

// Hidden windows as entries of our own handle table, and the clipboard viewer chain among them. A
// handle is never 0 and is not given again while its window lives. Every message is delivered
// synchronously on the GUI thread through DeliverMessage; the clipboard viewer chain is TViewerChain's.
class TQtWindows final : public IWindows
{
public:
    TQtWindows();

    THandle AllocateHWnd(TWndMethod method) override;
    void DeallocateHWnd(THandle wnd) override;
    THandle SetClipboardViewer(THandle wnd) override { return FChain.SetClipboardViewer(wnd); }
    bool ChangeClipboardChain(THandle wnd, THandle next) override { return FChain.ChangeClipboardChain(wnd, next); }
    std::uint32_t SendMessage(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) override;
    bool PostMessage(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) override;
    std::uint32_t DefWindowProc(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) override;
    bool ShowWindow(THandle wnd, int cmdShow) override;
    TPoint GetCursorPos() override;
    bool SetForegroundWindow(THandle wnd) override;
    THandle ApplicationHandle() override { return FApplication; }
    void ProcessMessages() override;
    void SetEndSessionHandler(std::function<void()> handler) override { FEndSession = std::move(handler); }

    // The session is ending: the end-of-session handler runs now.
    void EndSession();

    // The system clipboard changed: WM_DRAWCLIPBOARD goes to the head of the chain.
    void ClipboardChanged() { FChain.ClipboardChanged(); }
    THandle ClipboardViewer() const { return FChain.Head(); }

private:
    std::unordered_map<THandle, TWndMethod> FWindows;
    THandle FLast = 0;
    THandle FApplication = 0;
    TViewerChain FChain;
    std::function<void()> FEndSession;
};

} // namespace quillbox::qt
