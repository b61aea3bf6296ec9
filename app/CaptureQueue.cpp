#include "app/CaptureQueue.h"

#include "platform/ScopeExit.h"

#include <cstdio>
#include <utility>

namespace quillbox {

TCaptureQueue::TCaptureQueue(const TCaptureServices& services, IWindows& windows, TReportError reportError)
    : FServices(services), FWindows(windows), FNameRequest(services.NameRequest), FReportError(std::move(reportError))
{
    FServices.NameRequest = [this] {
        ThrowIfAbandoned();
        ++FPromptDepth;
        const TScopeExit leave([this]() noexcept { --FPromptDepth; });
        std::string name = FNameRequest();
        ThrowIfAbandoned();
        return name;
    };
    FServices.ConfirmOverwrite = [this, confirm = services.ConfirmOverwrite](const std::string& message) {
        const bool agreed = confirm(message);
        ThrowIfAbandoned();
        return agreed;
    };
    FServices.ReportError = [this](const std::exception& error) {
        FReportError(error);
        ThrowIfAbandoned();
    };
    // Between the slices of a large text the loop takes further copies; they wait behind this clip. Its
    // temporary has no name yet, so a session end met here saves the clip afresh, in its turn.
    FServices.Yield = [this] {
        ThrowIfAbandoned();
        if (FEnded)
            return;
        {
            ++FWriteDepth;
            const TScopeExit leave([this]() noexcept { --FWriteDepth; });
            FWindows.ProcessMessages();
        }
        ThrowIfAbandoned();
    };
    FServices.KnownNumbers = &FKnownNumbers;
    // Without a window of its own the queue saves each clip inside its notification instead.
    FWnd = FWindows.AllocateHWnd(TWndMethod::Of<&TCaptureQueue::WndProc>(this));
}

TCaptureQueue::~TCaptureQueue()
{
    if (FWnd != 0)
        FWindows.DeallocateHWnd(FWnd);
}

namespace {

// Thrown through a capture whose clip the session end has saved.
struct TAbandoned
{
};

} // namespace

void TCaptureQueue::ClipChange()
{
    if (FEnded)
        return;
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

void TCaptureQueue::ThrowIfAbandoned() const
{
    if (!FInProgress.empty() && FInProgress.back().Abandoned)
        throw TAbandoned{};
}

void TCaptureQueue::Save(const TPending& pending)
{
    FInProgress.push_back({&pending, false});
    try {
        if (pending.Error)
            std::rethrow_exception(pending.Error);
        SaveClip(FServices, pending.Clip);
    } catch (const TAbandoned&) {
    } catch (const std::exception& e) {
        // Reported once the clip is no longer in progress: the session may end while the box shows.
        FInProgress.pop_back();
        FReportError(e);
        return;
    }
    FInProgress.pop_back();
}

void TCaptureQueue::EndSession()
{
    FEnded = true;
    // Numbered, with no prompt, no confirmation and no slices: nothing here may wait for the user or
    // run a loop.
    TCaptureServices services = FServices;
    services.Yield = nullptr;
    auto saveNow = [&services](TClip clip) {
        clip.FNumber = 0;
        try {
            SaveClip(services, clip);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quillbox: %s\n", e.what());
        }
    };
    for (TInProgress& saving : FInProgress) {
        if (saving.Pending->Error)
            continue;
        saveNow(saving.Pending->Clip);
        saving.Abandoned = true;
    }
    while (!FPending.empty()) {
        TPending pending = std::move(FPending.front());
        FPending.pop_front();
        if (!pending.Error)
            saveNow(std::move(pending.Clip));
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
