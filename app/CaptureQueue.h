#pragma once

#include "app/ClipSaving.h"
#include "platform/Messages.h"

#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace quillbox {

// Turns clipboard change notifications into saved clips. The text is taken once, inside the
// notification, with the date and settings of that moment, and the handler returns at once, so the notification travels
// on to the next viewer without waiting for a prompt or a slow disk. The clip is saved afterwards, from a message the
// queue posts to its own hidden window: clips keep the order of their copies, and a copy that arrives while a clip is
// being saved (its name prompt showing, or a large text being written in slices with the message loop running between
// them) waits behind it. A notification that arrives inside another nested loop (the overwrite confirmation, an error
// box) is saved from that loop. Invariant: one notification queues at most one clip, and every queued clip is saved (or
// its error reported) exactly once, also when the loop ends with clips still waiting (Flush). Errors are handed to the
// error report, never raised.
class TCaptureQueue
{
public:
    using TReportError = std::function<void(const std::exception& error)>;

    // The message the queue posts to itself to save what is waiting.
    static constexpr std::uint32_t KDrainMessage = wm::WM_USER + 0x51;

    // `services` gives the prompt and confirmation; the queue watches the prompt and the slices of a
    // large write through its own wrappers.
    TCaptureQueue(const TCaptureServices& services, IWindows& windows, TReportError reportError);
    TCaptureQueue(const TCaptureQueue&) = delete;
    TCaptureQueue& operator=(const TCaptureQueue&) = delete;
    ~TCaptureQueue();

    // One clipboard change notification: takes the change's text, date and settings and returns.
    void ClipChange();

    // While held, clips wait, and are saved once Resume is called: the program holds them until the
    // file-name prompt exists.
    void Hold() { FHeld = true; }
    void Resume();
    // Saves every clip still waiting, now: for the end of the program, when no loop is left to
    // dispatch the queue's message.
    void Flush();

    // The session ends: every clip not yet saved, the one whose prompt or confirmation is showing and
    // the one whose text is being written included, is saved now under the next number, in order, with
    // no question and no loop run; a capture that was waiting then ends without naming its file when its
    // loop unwinds, and its temporary goes. Later notifications are ignored. Errors go to stderr: there
    // is no time for an error box.
    void EndSession();

    bool PromptShowing() const { return FPromptDepth > 0; }
    std::size_t Pending() const { return FPending.size(); }

private:
    // A clip waiting to be saved, or the error that taking it raised, reported in its turn.
    struct TPending
    {
        TClip Clip;
        std::exception_ptr Error;
    };

    void WndProc(TMessage& message);
    void ScheduleDrain();
    void DrainPending();
    void Save(const TPending& pending);
    // Ends the capture under way when the session end has saved its clip already.
    void ThrowIfAbandoned() const;

    TCaptureServices FServices;
    TKnownNumbers FKnownNumbers;
    IWindows& FWindows;
    std::function<std::string()> FNameRequest;
    TReportError FReportError;
    std::deque<TPending> FPending;
    THandle FWnd = 0;
    bool FDrainPosted = false;
    int FPromptDepth = 0;
    int FWriteDepth = 0;
    bool FHeld = false;
    bool FEnded = false;
    // The clips being saved, outermost first (a clip copied during the confirmation of another is
    // saved inside it). Each waits for the user or for the slices of its text, in a loop.
    struct TInProgress
    {
        const TPending* Pending;
        bool Abandoned;
    };
    std::vector<TInProgress> FInProgress;
};

} // namespace quillbox
