/*
 * Hidden windows are kept in a map from handle to method, and messages are delivered by calling
 * that method directly. Posted messages become closures in a queue that DispatchOne and
 * ProcessMessages drain. TFakeViewer allocates its own window, joins the chain through
 * SetClipboardViewer, forwards notifications, and patches its next link when it is told of a
 * removal.
 */
#include "fake/FakeWindows.h"

#include <utility>

namespace quillbox::test {

THandle TFakeWindows::AllocateHWnd(TWndMethod method)
{
    // An armed failure is used up by this one call, which returns handle 0; the next allocation
    // succeeds.
    if (std::exchange(FFailAllocation, false))
        return 0;
    // Handles start at 0x100 and only grow, so a freed handle is never reused, and SendMessage to
    // it returns 0 without delivering.
    const THandle wnd = FNext++;
    FWindows[wnd] = method;
    return wnd;
}

void TFakeWindows::DeallocateHWnd(THandle wnd)
{
    FWindows.erase(wnd);
}

std::uint32_t TFakeWindows::SendMessage(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)
{
    const auto it = FWindows.find(wnd);
    if (it == FWindows.end())
        return 0;
    TMessage message{msg, wParam, lParam, 0};
    // The method is copied out before delivery, because the method may deallocate this very window
    // and so erase the map entry.
    const TWndMethod method = it->second;
    DeliverMessage(method, message);
    return message.Result;
}

bool TFakeWindows::PostMessage(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)
{
    if (RefusePosts || FWindows.count(wnd) == 0)
        return false;
    // The target is looked up again when the work runs, so a window destroyed in between receives
    // nothing.
    Post([this, wnd, msg, wParam, lParam] { SendMessage(wnd, msg, wParam, lParam); });
    return true;
}

bool TFakeWindows::DispatchOne()
{
    if (FQueue.empty())
        return false;
    auto work = std::move(FQueue.front());
    FQueue.pop_front();
    work();
    return true;
}

std::uint32_t TFakeWindows::DefWindowProc(THandle wnd, std::uint32_t msg, std::uint32_t, std::uint32_t)
{
    DefCalls.push_back({wnd, msg});
    return DefResult;
}

bool TFakeWindows::SetForegroundWindow(THandle wnd)
{
    ForegroundCalls.push_back(wnd);
    return true;
}

void TFakeWindows::ProcessMessages()
{
    ++ProcessMessagesCalls;
    // What waits now, in order; work posted meanwhile waits for the next dispatch.
    for (std::size_t waiting = FQueue.size(); waiting > 0 && DispatchOne(); --waiting) {
    }
}

TFakeViewer::TFakeViewer(TFakeWindows& windows) : FWindows(windows)
{
    FHandle = FWindows.AllocateHWnd(TWndMethod::Of<&TFakeViewer::WndProc>(this));
}

TFakeViewer::~TFakeViewer()
{
    if (FMember)
        Leave();
    FWindows.DeallocateHWnd(FHandle);
}

void TFakeViewer::Join()
{
    FMember = true;
    // The head returned by SetClipboardViewer becomes this viewer's next link.
    FNext = FWindows.SetClipboardViewer(FHandle);
}

void TFakeViewer::Leave()
{
    FWindows.ChangeClipboardChain(FHandle, FNext);
    FMember = false;
}

void TFakeViewer::Vanish()
{
    // The handle leaves the window map without ChangeClipboardChain, so the chain still links to a
    // handle whose messages are dropped. Clearing FMember makes the destructor skip Leave.
    FWindows.DeallocateHWnd(FHandle);
    FMember = false;
}

void TFakeViewer::WndProc(TMessage& message)
{
    Received.push_back(message);
    if (message.Msg == wm::WM_DRAWCLIPBOARD) {
        ++Draws;
        // Forwarding passes the notification down the chain, and a viewer with no next link stops
        // it there.
        if (FNext != 0)
            FWindows.SendMessage(FNext, wm::WM_DRAWCLIPBOARD, 0, 0);
    } else if (message.Msg == wm::WM_CHANGECBCHAIN) {
        // If the window being removed is this viewer's next, the link skips to that window's next
        // (lParam). Otherwise the notice is passed on and its answer is returned.
        if (message.WParam == FNext)
            FNext = message.LParam;
        else if (FNext != 0)
            message.Result = FWindows.SendMessage(FNext, wm::WM_CHANGECBCHAIN, message.WParam, message.LParam);
    }
}

} // namespace quillbox::test
