#pragma once

#include "platform/Messages.h"
#include "platform/ViewerChain.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quillbox::test {

// Hidden windows and the clipboard viewer chain, in process. Messages are delivered synchronously
// to the window's method. The chain is the Qt platform's (TViewerChain): a clipboard change sends
// WM_DRAWCLIPBOARD to its head.
class TFakeWindows final : public IWindows
{
public:
    struct TDefCall
    {
        THandle Wnd;
        std::uint32_t Msg;
    };

    THandle AllocateHWnd(TWndMethod method) override;
    void DeallocateHWnd(THandle wnd) override;
    THandle SetClipboardViewer(THandle wnd) override { return FChain.SetClipboardViewer(wnd); }
    bool ChangeClipboardChain(THandle wnd, THandle next) override { return FChain.ChangeClipboardChain(wnd, next); }
    std::uint32_t SendMessage(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) override;
    bool PostMessage(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) override;
    std::uint32_t DefWindowProc(THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) override;
    bool ShowWindow(THandle wnd, int cmdShow) override
    {
        ShowWindowCalls.emplace_back(wnd, cmdShow);
        return true;
    }
    TPoint GetCursorPos() override { return FCursor; }
    bool SetForegroundWindow(THandle wnd) override;
    THandle ApplicationHandle() override { return KApplicationWindow; }
    void ProcessMessages() override;
    void SetEndSessionHandler(std::function<void()> handler) override { FEndSession = std::move(handler); }

    // Test side.
    static constexpr THandle KApplicationWindow = 0x10;
    // The session ends: the end-of-session handler runs, as the platform runs it before the loops
    // unwind. AfterEndSession runs right after it, before anything else can happen.
    void EndSession()
    {
        if (FEndSession)
            FEndSession();
        if (AfterEndSession)
            AfterEndSession();
    }
    std::function<void()> AfterEndSession;
    void ClipboardChanged() { FChain.ClipboardChanged(); }
    THandle Head() const { return FChain.Head(); }
    bool Exists(THandle wnd) const { return FWindows.count(wnd) != 0; }
    std::size_t WindowCount() const { return FWindows.size(); }
    void FailNextAllocation() { FFailAllocation = true; }
    void SetCursor(TPoint at) { FCursor = at; }
    // Work that "waits in the queue" until ProcessMessages runs it.
    void Post(std::function<void()> work) { FQueue.push_back(std::move(work)); }
    // Runs the oldest waiting work; false when nothing waits. A message loop runs these before it
    // waits for the user.
    bool DispatchOne();
    std::size_t Waiting() const { return FQueue.size(); }
    // Whether PostMessage refuses, as a full queue would.
    bool RefusePosts = false;

    std::vector<TDefCall> DefCalls;
    std::vector<THandle> ForegroundCalls;
    std::vector<std::pair<THandle, int>> ShowWindowCalls;
    int ProcessMessagesCalls = 0;
    // What DefWindowProc answers; Windows answers TRUE to WM_QUERYENDSESSION, allowing the end.
    std::uint32_t DefResult = 1;

private:
    std::map<THandle, TWndMethod> FWindows;
    std::deque<std::function<void()>> FQueue;
    TViewerChain FChain{[this](THandle wnd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) {
        return SendMessage(wnd, msg, wParam, lParam);
    }};
    THandle FNext = 0x100;
    TPoint FCursor;
    bool FFailAllocation = false;
    std::function<void()> FEndSession;
};

// Another program's window in the viewer chain that behaves as a viewer should: it records the
// notifications it gets, forwards them and repairs its link. It can leave properly or vanish
// (its window destroyed without leaving the chain).
class TFakeViewer
{
public:
    explicit TFakeViewer(TFakeWindows& windows);
    TFakeViewer(const TFakeViewer&) = delete;
    TFakeViewer& operator=(const TFakeViewer&) = delete;
    ~TFakeViewer();

    void Join();
    void Leave();
    void Vanish();

    THandle Handle() const { return FHandle; }
    THandle Next() const { return FNext; }
    int Draws = 0;
    std::vector<TMessage> Received;

private:
    void WndProc(TMessage& message);

    TFakeWindows& FWindows;
    THandle FHandle = 0;
    THandle FNext = 0;
    bool FMember = false;
};

} // namespace quillbox::test
