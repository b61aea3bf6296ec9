#pragma once

#include "platform/qt/WatcherThread.h"
#include "platform/qt/x11/XcbTransfer.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace quillbox::qt {

// Watches the X11 CLIPBOARD selection on a thread and connection of its own, and fetches the text of
// every ownership change made by another program at once, for that change's server time.
//
// Invariants. Each change whose new owner was not created by `ownConnection` nor by our own connection
// yields exactly one result, and results are published in the order of the changes. One change gives at
// most one result with text, and that text is the text of the owner of that change: X delivers events
// on a connection in the order the server made them, and the XFixes event of a newer owner is made
// before that owner can receive, let alone answer, any request; so a reply read before any newer
// change's event came from our change's owner, and a transfer still waiting for such a reply when a
// newer change is read is dropped (counted by ReplacedChanges). Several transfers run at once, each on
// a requestor window of its own, so a large transfer from an older owner does not hold up the fetch of
// a newer one; only the publication waits, in order, until it ends or its bounded wait gives up.
class TXcbClipboardWatcher
{
public:
    using TPublish = std::function<void(TXcbTransfer::TResult result)>;

    // `connection` has XFixes set up, with `xfixesFirstEvent` its first event code. `publish` is called
    // on the watcher's thread. Throws std::system_error when the thread cannot be given a way to stop.
    TXcbClipboardWatcher(std::unique_ptr<TXcbConnection> connection, std::uint8_t xfixesFirstEvent,
                         xcb_connection_t* ownConnection, TXcbTransfer::TOptions options, TPublish publish);
    TXcbClipboardWatcher(const TXcbClipboardWatcher&) = delete;
    TXcbClipboardWatcher& operator=(const TXcbClipboardWatcher&) = delete;
    // Wakes the thread and joins it; transfers under way are dropped.
    ~TXcbClipboardWatcher();

    // Changes dropped because a newer change was read before their owner's reply.
    std::uint64_t ReplacedChanges() const { return FReplaced.load(); }

private:
    // A requestor window that a transfer's owner may still write to, kept from reuse until then.
    struct TParked
    {
        xcb_window_t Window;
        TXcbTransfer::TClock::time_point Until;
    };

    struct TChange
    {
        std::unique_ptr<TXcbTransfer> Transfer;
        bool WindowReleased = false;
    };

    void Loop();
    void HandleEvent(const xcb_generic_event_t& event);
    void OnSelectionEvent(const xcb_generic_event_t& event);
    // Releases the windows of ended transfers and publishes the results at the front, in order.
    void Settle();
    int PollTimeoutMs() const;
    xcb_window_t TakeWindow();
    void ReleaseWindow(const TXcbTransfer& transfer);

    std::unique_ptr<TXcbConnection> FConnection;
    std::uint8_t FXfixesFirstEvent;
    xcb_connection_t* FOwnConnection;
    TXcbTransfer::TOptions FOptions;
    TPublish FPublish;
    xcb_atom_t FClipboard;
    xcb_atom_t FProperty;
    TXcbSelectionAtoms FAtoms;
    // Transfers in the order of their changes; the front one's result is published first.
    std::deque<TChange> FChanges;
    // The transfer of the newest change, null when that change started none.
    TXcbTransfer* FNewest = nullptr;
    std::vector<xcb_window_t> FFreeWindows;
    std::vector<TParked> FParked;
    std::atomic<std::uint64_t> FReplaced{0};
    // Last: stopped first, before the members its loop uses.
    TWatcherThread FThread;
};

} // namespace quillbox::qt
