#pragma once

#include "platform/qt/DeliveredClipboard.h"
#include "platform/qt/x11/XcbClipboardWatcher.h"

#include <functional>
#include <memory>
#include <string>

namespace quillbox::qt {

// The X11 CLIPBOARD selection (never PRIMARY) as the capture reads it. A watcher on a thread and
// connection of its own fetches each change made by another program as it happens (XFixes,
// https://www.x.org/releases/current/doc/fixesproto/fixesproto.txt, "SelectSelectionInput"), so that a
// busy GUI thread loses no copy; changes made by this process itself (Qt owning the clipboard after a
// copy in one of our edit boxes) give nothing.
//
// Invariants. Each change yields one result (text, no text, or do-not-record), delivered in order as
// TDeliveredClipboard says. One ownership change gives at most one result with text, and that text is the
// text of the owner of that change: never a newer copy's text for an older change, never one copy
// twice. A change replaced before its owner could be asked (X keeps no replaced owner's text) gives no
// text and is counted by ReplacedChanges. A marked copy's (a password manager's) text is never asked
// for.
class TXcbClipboard final : public TDeliveredClipboard
{
public:
    // Null when there is no X display, it lacks XFixes, or the watcher's thread cannot be set up. `ownConnection` is
    // Qt's connection (null when Qt runs on another platform), whose clients' windows count as this process's own.
    static std::unique_ptr<TXcbClipboard> Create(std::function<void()> changed, xcb_connection_t* ownConnection,
                                                 TXcbTransfer::TOptions options = {});

    // Made on the GUI thread, which `changed` is called on.
    TXcbClipboard(std::unique_ptr<TXcbConnection> connection, std::uint8_t xfixesFirstEvent,
                  std::function<void()> changed, xcb_connection_t* ownConnection, TXcbTransfer::TOptions options);
    TXcbClipboard(const TXcbClipboard&) = delete;
    TXcbClipboard& operator=(const TXcbClipboard&) = delete;
    // Stops the watcher at once, dropping the transfers under way and the results not yet delivered.
    ~TXcbClipboard() override;

    // Changes whose owner was replaced before it could be asked for its text.
    std::uint64_t ReplacedChanges() const { return FWatcher->ReplacedChanges(); }

private:
    std::unique_ptr<TXcbClipboardWatcher> FWatcher; // stopped before the base goes
};

} // namespace quillbox::qt
