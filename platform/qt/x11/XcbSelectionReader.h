#pragma once

#include "platform/qt/x11/XcbConnection.h"
#include "platform/qt/x11/XcbSelectionText.h"
#include "platform/qt/x11/XcbTransfer.h"

#include <functional>
#include <optional>
#include <string>

namespace quillbox::qt {

// Reads the text of one X selection on a connection, one transfer at a time, waiting for each: a
// TXcbTransfer driven to its end on the calling thread. Events that arrive meanwhile and are not part
// of the transfer go to the event sink, in order, so none is lost.
class TXcbSelectionReader
{
public:
    using TOptions = TXcbTransfer::TOptions;
    using TEventSink = std::function<void(const xcb_generic_event_t& event)>;

    // xfixesFirstEvent: the XFixes extension's first event code, or 0 without XFixes; with it a
    // reader sees the owner's client die and stops waiting at once.
    TXcbSelectionReader(const TXcbConnection& connection, xcb_atom_t selection, std::uint8_t xfixesFirstEvent,
                        TEventSink sink, TOptions options);
    TXcbSelectionReader(const TXcbSelectionReader&) = delete;
    TXcbSelectionReader& operator=(const TXcbSelectionReader&) = delete;
    ~TXcbSelectionReader();

    // The text of the selection as it was at server time `time`, as UTF-8 up to its first zero byte;
    // nullopt when there is no owner, it offers no text, marks its copy as not to be recorded, or hangs
    // or dies. An owner that took the selection after `time` refuses to answer for it (ICCCM §2.2).
    std::optional<std::string> ReadText(xcb_timestamp_t time = XCB_CURRENT_TIME);

    // The present owner of the selection, XCB_WINDOW_NONE for none.
    xcb_window_t Owner() const;

private:
    // Passes events to `transfer` or the sink until the transfer ends.
    void Run(TXcbTransfer& transfer, xcb_window_t owner);

    const TXcbConnection& FConnection;
    xcb_atom_t FSelection;
    std::uint8_t FXfixesFirstEvent;
    TEventSink FSink;
    TOptions FOptions;
    xcb_window_t FWindow;
    xcb_atom_t FProperty;
    TXcbSelectionAtoms FAtoms;
};

} // namespace quillbox::qt
