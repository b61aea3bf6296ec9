#pragma once

#include "platform/qt/DeliveredClipboard.h"
#include "platform/qt/wayland/WaylandClipboardWatcher.h"

#include <functional>
#include <memory>
#include <string>

namespace quillbox::qt {

// A Wayland seat's clipboard selection (never the primary one) as the capture reads it, watched
// through data-control by a thread and connection of its own, so that neither a window nor the focus
// is needed and a busy GUI thread loses no copy.
//
// Invariants. Each selection yields one result (text, no text, or do-not-record), delivered in order as
// TDeliveredClipboard says. A text that this process copied itself (`isOwnCopy`) gives nothing. A marked copy's (a
// password manager's) text is never asked for.
class TWaylandClipboard final : public TDeliveredClipboard
{
public:
    // Whether a text is one this process copied itself (in one of its edit boxes) and has not yet seen
    // come back; asked on the GUI thread at each delivery of a text.
    using TIsOwnCopy = std::function<bool(const std::string& text)>;

    // Null when WAYLAND_DISPLAY names no compositor, or it offers no seat or neither data-control
    // protocol, or the watcher's thread cannot be set up.
    static std::unique_ptr<TWaylandClipboard> Create(std::function<void()> changed, TIsOwnCopy isOwnCopy,
                                                     TWaylandTransfer::TOptions options = {});
    // The same on a connection already made (a test's own compositor).
    static std::unique_ptr<TWaylandClipboard> Create(TWaylandDisplay display, std::function<void()> changed,
                                                     TIsOwnCopy isOwnCopy, TWaylandTransfer::TOptions options = {});

    // Made on the GUI thread, which `changed` is called on.
    TWaylandClipboard(std::function<void()> changed, TIsOwnCopy isOwnCopy);
    TWaylandClipboard(const TWaylandClipboard&) = delete;
    TWaylandClipboard& operator=(const TWaylandClipboard&) = delete;
    // Stops the watcher at once, dropping the transfers under way and the results not yet delivered.
    ~TWaylandClipboard() override;

    // The protocol watched through, for messages.
    std::string Describe() const { return FWatcher->Describe(); }
    // Selections whose source was replaced before it had written any text.
    std::uint64_t ReplacedChanges() const { return FWatcher->ReplacedChanges(); }

private:
    std::unique_ptr<TWaylandClipboardWatcher> FWatcher; // stopped before the base goes
};

} // namespace quillbox::qt
