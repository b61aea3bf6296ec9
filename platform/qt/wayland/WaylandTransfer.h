#pragma once

#include "platform/posix/UniqueFd.h"
#include "platform/qt/ClipResult.h"
#include "platform/qt/wayland/WaylandOffer.h"

#include <chrono>
#include <memory>
#include <string>

namespace quillbox::qt {

// One transfer of a Wayland selection offer's text through a pipe: the password manager's marker first
// when the offer lists it, then the text in the best text mime type offered
// (https://wayland.app/protocols/ext-data-control-v1#ext_data_control_offer_v1:request:receive). It never
// waits: its owner polls Fd() and calls OnReadable, so that many transfers run on one thread.
//
// Invariants. The text is only asked for once the marker (when listed) has been read and is not
// "secret". The data read belongs to this offer alone: a pipe is the offer's own. The source is another
// program that may hang, die or be replaced at any step: the transfer ends with no text once the source
// has written nothing for IdleTimeout, or after TotalLimit in all; a source replaced while its text was
// still owed and that gave none ends with no text, counted by Replaced().
class TWaylandTransfer
{
public:
    using TClock = std::chrono::steady_clock;

    using TOptions = TTransferBounds;

    using TResult = TClipResult;

    TWaylandTransfer(std::unique_ptr<IWaylandOffer> offer, TOptions options);
    TWaylandTransfer(const TWaylandTransfer&) = delete;
    TWaylandTransfer& operator=(const TWaylandTransfer&) = delete;
    ~TWaylandTransfer() = default;

    // Asks for the first piece of data. The requests it makes still need a flush.
    void Start();
    // The pipe to poll for reading; -1 once the transfer has ended.
    int Fd() const { return FPipe.Get(); }
    // Reads what the pipe holds without blocking.
    void OnReadable();
    // A newer selection has been announced: this offer's source may be cancelled.
    void Replace() { FReplacedBySuccessor = true; }
    // Ends the transfer once its source has been silent or slow beyond the bounds.
    void CheckTime(TClock::time_point now);
    TClock::time_point Deadline() const;

    bool Ended() const { return FPhase == TPhase::Ended; }
    // Whether it ended with no text because a newer selection replaced its source first.
    bool Replaced() const { return FReplaced; }
    // The result, once Ended().
    TResult TakeResult() { return std::move(FResult); }

private:
    enum class TPhase { Marker, Text, Ended };

    void Ask(const std::string& mimeType);
    void OnEnd();
    void Finish(TResult::TKind kind, std::string text = {});

    std::unique_ptr<IWaylandOffer> FOffer;
    TOptions FOptions;
    TClock::time_point FStart;
    TClock::time_point FLastProgress;
    TPhase FPhase = TPhase::Text;
    std::string FTextType;
    posix::TUniqueFd FPipe;
    std::string FData;
    bool FReplacedBySuccessor = false;
    bool FReplaced = false;
    TResult FResult;
};

} // namespace quillbox::qt
