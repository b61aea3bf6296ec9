#include "app/CaptureQueue.h"

#include "platform/ScopeExit.h"

#include <cstdio>
#include <utility>

namespace quillbox {

namespace {

// Thrown through a capture whose clip the session end has named.
struct TAbandoned
{
};

void ReportToStderr(const std::exception& error)
{
    std::fprintf(stderr, "quillbox: %s\n", error.what());
}

} // namespace

TCaptureQueue::TCaptureQueue(const TCaptureServices& services, IWindows& windows, IClipWriter& writer,
                             TReportError reportError)
    : FServices(services), FWindows(windows), FWriter(writer), FNameRequest(services.NameRequest),
      FReportError(std::move(reportError)), FAlive(std::make_shared<TCaptureQueue*>(this))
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
    FServices.KnownNumbers = &FKnownNumbers;
    // Without a window of its own the queue begins each clip inside its notification instead.
    FWnd = FWindows.AllocateHWnd(TWndMethod::Of<&TCaptureQueue::WndProc>(this));
}

TCaptureQueue::~TCaptureQueue()
{
    if (FWnd != 0)
        FWindows.DeallocateHWnd(FWnd);
}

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
    for (;;) {
        DrainPending();
        if (FWriting.empty())
            return;
        // Each write delivered names its clip and begins the next one waiting.
        FWriter.Finish(IClipWriter::TClock::time_point::max());
    }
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

void TCaptureQueue::DrainPending()
{
    // A drain may run nested inside the confirmation or the error report of a clip an outer drain is
    // naming; both take from the front, so the order holds.
    while (!FPending.empty() && !PromptShowing() && FWriting.empty() && !FHeld && !FEnded) {
        TPending pending = std::move(FPending.front());
        FPending.pop_front();
        Begin(std::move(pending));
    }
}

void TCaptureQueue::Begin(TPending pending)
{
    if (pending.Error) {
        try {
            std::rethrow_exception(pending.Error);
        } catch (const std::exception& e) {
            FReportError(e);
        }
        return;
    }
    TClipTarget target;
    FInProgress.push_back({&pending.Clip, nullptr, nullptr, false});
    try {
        target = PrepareClip(FServices, pending.Clip);
    } catch (const TAbandoned&) {
        FInProgress.pop_back();
        return;
    } catch (const std::exception& e) {
        // Reported once the clip is no longer in progress: the session may end while the box shows.
        FInProgress.pop_back();
        FReportError(e);
        return;
    }
    FInProgress.pop_back();
    StartWrite(std::move(pending.Clip.Text), std::move(target));
}

void TCaptureQueue::StartWrite(std::string text, TClipTarget target)
{
    auto writing = std::make_shared<TWriting>(TWriting{std::move(target), std::nullopt});
    FWriting.push_back(writing);
    FWriter.Start(writing->Target.Directory, std::move(text),
                  [alive = std::weak_ptr<TCaptureQueue*>(FAlive), writing](TWrittenClip written) {
                      if (const auto queue = alive.lock())
                          (*queue)->Written(writing, std::move(written));
                  });
}

void TCaptureQueue::Written(const std::shared_ptr<TWriting>& writing, TWrittenClip written)
{
    if (FEnded) {
        writing->Result = std::move(written);
        return;
    }
    // Writes are delivered in the order they were started.
    FWriting.pop_front();
    FInProgress.push_back({nullptr, &writing->Target, &written, false});
    try {
        NameClip(FServices, writing->Target, written);
        FInProgress.pop_back();
        FWriter.SyncDirectory(writing->Target.Directory);
    } catch (const TAbandoned&) {
        FInProgress.pop_back();
    } catch (const std::exception& e) {
        FInProgress.pop_back();
        FReportError(e);
    }
    DrainPending();
}

void TCaptureQueue::EndSession()
{
    if (FEnded)
        return;
    FEnded = true;
    const auto deadline = IClipWriter::TClock::now() + KEndSessionBound;
    // Every clip not yet named, oldest first: those waiting for the user (outermost first), those being
    // written, those queued. The first are older than the second: a clip begins only while none is written.
    struct TLast
    {
        const TClipTarget* Target; // with the file in hand
        TWrittenClip* Written;
        std::shared_ptr<TWriting> Writing; // or with the writer's result, once it is in
    };
    std::vector<TLast> last;
    auto startNow = [&](TClip clip) {
        // Numbered: no one is there to be asked a name.
        clip.FNumber = 0;
        try {
            TClipTarget target = PrepareClip(FServices, clip);
            StartWrite(std::move(clip.Text), std::move(target));
            last.push_back({nullptr, nullptr, FWriting.back()});
        } catch (const std::exception& e) {
            ReportToStderr(e);
        }
    };
    const std::deque<std::shared_ptr<TWriting>> underWay = FWriting;
    for (TInProgress& saving : FInProgress) {
        saving.Abandoned = true;
        if (saving.Written != nullptr)
            last.push_back({saving.Target, saving.Written, nullptr});
        else
            startNow(*saving.Clip);
    }
    // Those begun above are written after the writes under way, but named before them.
    for (const auto& writing : underWay)
        last.push_back({nullptr, nullptr, writing});
    for (TPending& pending : FPending)
        if (!pending.Error)
            startNow(std::move(pending.Clip));
    FPending.clear();

    const auto reportLate = [&] {
        std::fprintf(stderr, "quillbox: the disk did not take every clip within %lld s of the session's end\n",
                     static_cast<long long>(KEndSessionBound.count()));
    };
    if (!FWriter.Finish(deadline))
        reportLate();
    for (TLast& clip : last) {
        TWrittenClip* written = clip.Written;
        const TClipTarget* target = clip.Target;
        if (clip.Writing != nullptr) {
            written = clip.Writing->Result ? &*clip.Writing->Result : nullptr;
            target = &clip.Writing->Target;
        }
        if (written == nullptr)
            continue;
        try {
            NameClipNow(FServices, *target, *written);
            FWriter.SyncDirectory(target->Directory);
        } catch (const std::exception& e) {
            ReportToStderr(e);
        }
    }
    FWriting.clear();
    // The names reach the disk within what is left of the bound.
    if (!FWriter.Finish(deadline))
        reportLate();
}

} // namespace quillbox
