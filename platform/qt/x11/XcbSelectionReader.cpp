/*
 * Reads one selection synchronously. ReadText asks the server for the present owner, then builds a
 * transfer on the reader's single requestor window and starts it. Run then pumps the connection
 * until that transfer ends. Each event goes to the transfer when it is addressed to that window;
 * every other event goes to the sink. Waits between events are bounded by the transfer's deadline.
 */
#include "platform/qt/x11/XcbSelectionReader.h"

#include <xcb/xfixes.h>

#include <cerrno>
#include <poll.h>

namespace quillbox::qt {

namespace {

std::uint8_t EventCode(const xcb_generic_event_t& event)
{
    // The high bit marks an event another client sent with SendEvent; clearing it lets such an
    // event match the same code as one made by the server.
    return event.response_type & 0x7f;
}

} // namespace

TXcbSelectionReader::TXcbSelectionReader(const TXcbConnection& connection, xcb_atom_t selection,
                                         std::uint8_t xfixesFirstEvent, TEventSink sink, TOptions options)
    : FConnection(connection), FSelection(selection), FXfixesFirstEvent(xfixesFirstEvent), FSink(std::move(sink)),
      FOptions(options), FWindow(connection.CreateRequestorWindow()), FProperty(connection.Atom("QUILLBOX_SELECTION")),
      FAtoms(TXcbSelectionAtoms::Intern(connection))
{
}

TXcbSelectionReader::~TXcbSelectionReader()
{
    xcb_destroy_window(FConnection.Get(), FWindow);
    xcb_flush(FConnection.Get());
}

xcb_window_t TXcbSelectionReader::Owner() const
{
    xcb_connection_t* c = FConnection.Get();
    const TXcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, FSelection), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

std::optional<std::string> TXcbSelectionReader::ReadText(xcb_timestamp_t time)
{
    // With no owner, no transfer is started. The owner read here is also the one Run compares
    // against when XFixes reports a client or window gone.
    const xcb_window_t owner = Owner();
    if (owner == XCB_WINDOW_NONE)
        return std::nullopt;
    TXcbTransfer transfer(FConnection, FAtoms, FSelection, FWindow, FProperty, time, FOptions);
    transfer.Start();
    Run(transfer, owner);
    TXcbTransfer::TResult result = transfer.TakeResult();
    if (result.Kind != TXcbTransfer::TResult::TKind::Text)
        return std::nullopt;
    return std::move(result.Text);
}

void TXcbSelectionReader::Run(TXcbTransfer& transfer, xcb_window_t owner)
{
    xcb_connection_t* c = FConnection.Get();
    // XFixes event codes are offsets from the extension's first event. When that first code is 0
    // this value is never compared, because of the guard below.
    const std::uint8_t xfixesNotify = FXfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY;
    while (transfer.End() == TXcbTransfer::TEnd::Running) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const TXcbReply<xcb_generic_event_t> event(raw);
            const std::uint8_t code = EventCode(*event);
            if ((code == XCB_SELECTION_NOTIFY &&
                 reinterpret_cast<const xcb_selection_notify_event_t&>(*event).requestor == FWindow) ||
                (code == XCB_PROPERTY_NOTIFY &&
                 reinterpret_cast<const xcb_property_notify_event_t&>(*event).window == FWindow)) {
                transfer.HandleEvent(*event);
                if (transfer.End() != TXcbTransfer::TEnd::Running)
                    return;
                // Events taken by the transfer are not passed on to the sink.
                continue;
            }
            if (FXfixesFirstEvent != 0 && code == xfixesNotify) {
                const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(*event);
                // The event may tell of an earlier owner, still queued from before this transfer; only
                // the server knows whether the owner being asked is still there.
                if (notify.selection == FSelection &&
                    (notify.subtype == XCB_XFIXES_SELECTION_EVENT_SELECTION_CLIENT_CLOSE ||
                     notify.subtype == XCB_XFIXES_SELECTION_EVENT_SELECTION_WINDOW_DESTROY) &&
                    Owner() != owner)
                    transfer.OwnerGone();
            }
            // Every event not addressed to the requestor window reaches the sink in the order it
            // was read. This includes an XFixes event that has just ended the transfer.
            if (FSink)
                FSink(*event);
            if (transfer.End() != TXcbTransfer::TEnd::Running)
                return;
        }
        // Once the connection has an error, no reply can arrive, so the transfer ends at once
        // instead of waiting out its deadline.
        if (FConnection.HasError()) {
            transfer.OwnerGone();
            return;
        }
        // Timing is checked only after the event queue has been drained, so pending events are
        // handled before a deadline can end the transfer.
        transfer.CheckTime(TXcbTransfer::TClock::now());
        if (transfer.End() != TXcbTransfer::TEnd::Running)
            return;
        // Rounding up keeps poll from waking just before the deadline. For example, 0.4 ms left
        // becomes 1 ms, not 0, which would return at once and loop without waiting.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(transfer.Deadline() - TXcbTransfer::TClock::now()).count();
        pollfd fd{FConnection.Fd(), POLLIN, 0};
        // A timeout or readable socket simply repeats the loop. EINTR also repeats it, while any
        // other poll failure ends the transfer as abandoned.
        if (::poll(&fd, 1, left > 0 ? static_cast<int>(left) : 0) < 0 && errno != EINTR) {
            transfer.OwnerGone();
            return;
        }
    }
}

} // namespace quillbox::qt
