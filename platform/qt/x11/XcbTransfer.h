#pragma once

#include "platform/qt/ClipResult.h"
#include "platform/qt/x11/XcbSelectionText.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quillbox::qt {

// One transfer of a selection's text from the owner of one ownership change, as ICCCM §2 describes it
// (https://x.org/releases/X11R7.7/doc/xorg-docs/icccm/icccm.html#Use_of_Selection_Atoms): TARGETS, then
// the password manager's marker if listed, then UTF8_STRING, text/plain;charset=utf-8, STRING or TEXT,
// whole or by INCR. It never waits: it sends its requests on the connection and is handed the events
// of its own requestor window, so that many transfers can be under way on one connection and thread.
//
// Invariants. Every request is made for the change's own server time. Until the reply that starts the
// text's INCR transfer has come, a newer change read on the connection ends the transfer with no text:
// a request sent before or after that change may have reached the newer owner (xclip and xsel answer
// whatever time is asked for), and its reply would be the newer copy's text. Once INCR has started the
// owner is bound to us by its own property writes, so a newer change no longer matters. The owner is
// another program that may hang or die at any step: the transfer ends with no text once the owner has
// sent nothing for IdleTimeout, or after TotalLimit in all.
class TXcbTransfer
{
public:
    using TClock = std::chrono::steady_clock;

    using TOptions = TTransferBounds;

    using TResult = TClipResult;

    // How the transfer ended, for whoever reuses its requestor window.
    enum class TEnd {
        Running,
        Clean,    // no reply or piece is still owed to the window
        Abandoned // the owner may still write to the window
    };

    // `window` receives the selection in `property`; it reports property changes and is ours alone
    // until the transfer ends.
    TXcbTransfer(const TXcbConnection& connection, const TXcbSelectionAtoms& atoms, xcb_atom_t selection,
                 xcb_window_t window, xcb_atom_t property, xcb_timestamp_t time, TOptions options);
    TXcbTransfer(const TXcbTransfer&) = delete;
    TXcbTransfer& operator=(const TXcbTransfer&) = delete;
    ~TXcbTransfer() = default;

    // Sends the first request.
    void Start();
    // A SelectionNotify or PropertyNotify for Window().
    void HandleEvent(const xcb_generic_event_t& event);
    // A newer ownership change has been read on the connection. True when this ends the transfer as
    // replaced before it could be read.
    bool Replace();
    // The owner of the change left (its window or client is gone).
    void OwnerGone();
    // Ends the transfer once its owner has been silent or slow beyond the bounds.
    void CheckTime(TClock::time_point now);
    TClock::time_point Deadline() const;

    xcb_window_t Window() const { return FWindow; }
    TEnd End() const { return FEnd; }
    // The result, once End() is not Running.
    TResult TakeResult() { return std::move(FResult); }

private:
    enum class TPhase { Targets, Marker, Text, Incr };

    void Ask(xcb_atom_t target);
    void AskNextText();
    void OnReply(xcb_atom_t property);
    void OnPiece();
    void Finish(TResult::TKind kind, TEnd end, std::string text = {});
    // The whole property in pieces, deleted afterwards unless it announces INCR.
    bool ReadProperty(xcb_atom_t& type, std::string& data);
    void Progress() { FLastProgress = TClock::now(); }

    const TXcbConnection& FConnection;
    const TXcbSelectionAtoms& FAtoms;
    xcb_atom_t FSelection;
    xcb_window_t FWindow;
    xcb_atom_t FProperty;
    xcb_timestamp_t FTime;
    TOptions FOptions;
    TClock::time_point FStart;
    TClock::time_point FLastProgress;
    TPhase FPhase = TPhase::Targets;
    xcb_atom_t FAsked = XCB_ATOM_NONE; // the target of the request awaiting its reply
    std::vector<xcb_atom_t> FTextTargets;
    std::size_t FNextText = 0; // index into FTextTargets of the next target to ask for
    xcb_atom_t FIncrType = XCB_ATOM_NONE;
    std::string FData;
    TEnd FEnd = TEnd::Running;
    TResult FResult;
};

} // namespace quillbox::qt
