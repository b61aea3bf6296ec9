#pragma once

#include "app/ClipSaving.h"
#include "platform/ClipWriter.h"
#include "platform/Messages.h"

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillbox {

// How long the end of the session waits for the disk: Windows lets a program take about 5 s over its
// end-of-session message before it is ended, and a desktop session gives no more after SIGTERM.
inline constexpr std::chrono::seconds KEndSessionBound{4};

// Turns clipboard change notifications into saved clips. The text is taken once, inside the
// notification, with the date and settings of that moment, and the handler returns at once, so the
// notification travels on to the next viewer without waiting for a prompt or the disk. The clip is saved
// afterwards, from a message the queue posts to its own hidden window, in three steps: its name is asked
// (file naming style 1), its bytes are written and flushed by the platform's writer beside the GUI
// thread, and once they are on the disk it is named. Nothing here waits for the disk: the loop goes on
// meanwhile, and the tray menu and the dialogs work while a large text is written.
//
// Invariants. A copy that arrives while a clip is being saved (its prompt showing, its bytes being
// written) waits behind it, so clips are named in the order they were copied; only one that arrives
// inside another nested loop (the overwrite confirmation, an error box) is saved from that loop, before
// the clip that loop belongs to. One notification queues
// at most one clip, and every queued clip is named (or its error reported) exactly once, also when the
// loop ends with clips still waiting (Flush). Errors are handed to the error report, never raised.
class TCaptureQueue
{
public:
    using TReportError = std::function<void(const std::exception& error)>;

    // The message the queue posts to itself to save what is waiting.
    static constexpr std::uint32_t KDrainMessage = wm::WM_USER + 0x51;

    // `services` gives the prompt and confirmation, which the queue watches through its own wrappers;
    // `writer` writes the bytes.
    TCaptureQueue(const TCaptureServices& services, IWindows& windows, IClipWriter& writer, TReportError reportError);
    TCaptureQueue(const TCaptureQueue&) = delete;
    TCaptureQueue& operator=(const TCaptureQueue&) = delete;
    ~TCaptureQueue();

    // One clipboard change notification: takes the change's text, date and settings and returns.
    void ClipChange();

    // While held, clips wait, and are saved once Resume is called: the program holds them until the
    // file-name prompt exists.
    void Hold() { FHeld = true; }
    void Resume();
    // Saves every clip still waiting, the ones being written included, now, for as long as the disk takes:
    // for the end of the program, when no loop is left to dispatch the queue's message.
    void Flush();

    // The session ends: every clip not yet named, the one whose prompt or confirmation is showing and the
    // ones being written included, is named now, in order, with no question and no loop run: a typed name
    // it already has when free (or confirmed), else the next number. Bytes not on the disk within
    // KEndSessionBound are given up, and that clip is absent, never partial. A capture that was waiting
    // then ends without naming its file when its loop unwinds. Later notifications are ignored. Errors go
    // to stderr: there is no time for an error box.
    void EndSession();

    bool PromptShowing() const { return FPromptDepth > 0; }
    std::size_t Pending() const { return FPending.size(); }
    std::size_t Writing() const { return FWriting.size(); }

private:
    // A clip waiting to be saved, or the error that taking it raised, reported in its turn.
    struct TPending
    {
        TClip Clip;
        std::exception_ptr Error;
    };
    // A clip whose bytes are with the writer: where it goes, and, when the session end is waiting for it,
    // the write's result, kept to be named then.
    struct TWriting
    {
        TClipTarget Target;
        std::optional<TWrittenClip> Result;
    };
    // A clip waiting for the user in a loop: at its prompt (its clip, no file yet), or at the naming of its
    // written file (its target and file).
    struct TInProgress
    {
        const TClip* Clip;
        TClipTarget* Target;
        TWrittenClip* Written;
        bool Abandoned;
    };

    void WndProc(TMessage& message);
    void ScheduleDrain();
    void DrainPending();
    void Begin(TPending pending);
    void StartWrite(std::string text, TClipTarget target);
    void Written(const std::shared_ptr<TWriting>& writing, TWrittenClip written);
    // Ends the capture under way when the session end has named its clip already.
    void ThrowIfAbandoned() const;

    TCaptureServices FServices;
    TKnownNumbers FKnownNumbers;
    IWindows& FWindows;
    IClipWriter& FWriter;
    std::function<std::string()> FNameRequest;
    TReportError FReportError;
    std::deque<TPending> FPending;
    std::deque<std::shared_ptr<TWriting>> FWriting;
    std::vector<TInProgress> FInProgress; // outermost first
    // Gone with the queue: a write delivered after it finds nothing to name.
    std::shared_ptr<TCaptureQueue*> FAlive;
    THandle FWnd = 0;
    bool FDrainPosted = false;
    int FPromptDepth = 0;
    bool FHeld = false;
    bool FEnded = false;
};

} // namespace quillbox
