#include "app/CaptureQueue.h"

#include "platform/ScopeExit.h"

#include <utility>

namespace quillbox {

TCaptureQueue::TCaptureQueue(const TCaptureServices& services, IWindows& windows, TReportError reportError)
    : FServices(services), FWindows(windows), FNameRequest(services.NameRequest), FReportError(std::move(reportError))
{
    FServices.NameRequest = [this] {
        ++FPromptDepth;
        const TScopeExit leave([this]() noexcept { --FPromptDepth; });
        return FNameRequest();
    };
    FServices.ReportError = [this](const std::exception& error) { FReportError(error); };
    // Between the slices of a large text the loop takes further copies; they wait behind this clip.
    FServices.Yield = [this] {
        ++FWriteDepth;
        const TScopeExit leave([this]() noexcept { --FWriteDepth; });
        FWindows.ProcessMessages();
    };
    // Without a window of its own the queue saves each clip inside its notification instead.
    FWnd = FWindows.AllocateHWnd(TWndMethod::Of<&TCaptureQueue::WndProc>(this));
}

TCaptureQueue::~TCaptureQueue()
{
    if (FWnd != 0)
        FWindows.DeallocateHWnd(FWnd);
}

void TCaptureQueue::ClipChange()
{
    // A copy marked as not to be recorded counts as one that offers no text.
    if (!FServices.Clipboard.HasText() || FServices.Clipboard.DoNotRecord())
        return;
    // Queued behind any clip still waiting, so that clips are saved in the order they were copied.
    std::string text = FServices.Clipboard.GetText();
    try {
        FPending.push_back({TakeClip(FServices, std::move(text)), nullptr});
    } catch (const std::exception&) {
        FPending.push_back({{}, std::current_exception()});
    }
    ScheduleDrain();
}

void TCaptureQueue::Resume()
{
    FHeld = false;
    ScheduleDrain();
}

void TCaptureQueue::Flush()
{
    FHeld = false;
    DrainPending();
}

void TCaptureQueue::WndProc(TMessage& message)
{
    if (message.Msg != KDrainMessage) {
        message.Result = FWindows.DefWindowProc(FWnd, message.Msg, message.WParam, message.LParam);
        return;
    }
    FDrainPosted = false;
    DrainPending();
}

void TCaptureQueue::ScheduleDrain()
{
    if (FDrainPosted)
        return;
    if (FWnd != 0 && FWindows.PostMessage(FWnd, KDrainMessage, 0, 0)) {
        FDrainPosted = true;
        return;
    }
    DrainPending();
}

void TCaptureQueue::Save(const TPending& pending)
{
    try {
        if (pending.Error)
            std::rethrow_exception(pending.Error);
        SaveClip(FServices, pending.Clip);
    } catch (const std::exception& e) {
        FReportError(e);
    }
}

void TCaptureQueue::DrainPending()
{
    // A drain may run nested inside the confirmation or the error report of a clip an outer drain is
    // saving; both take from the front, so the order holds.
    while (!FPending.empty() && !PromptShowing() && FWriteDepth == 0 && !FHeld) {
        const TPending pending = std::move(FPending.front());
        FPending.pop_front();
        Save(pending);
    }
}

} // namespace quillbox
