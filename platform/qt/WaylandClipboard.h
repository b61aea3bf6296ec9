#pragma once

#include "platform/Clipboard.h"
#include "platform/qt/WaylandClipboardWatcher.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QObject;

namespace quillbox::qt {

// A Wayland seat's clipboard selection (never the primary one) as the capture reads it, watched
// through data-control by a thread and connection of its own, so that neither a window nor the focus
// is needed and a busy GUI thread loses no copy.
//
// Invariants. Each selection yields one result (text, no text, or do-not-record), delivered on the GUI
// thread in the order of the selections: the result becomes the current one, `changed` is called, and
// the result is cleared, so HasText, DoNotRecord and GetText answer from it inside `changed` only. A
// result whose selection this process made itself (`ownsSelection` true at delivery) gives nothing. A
// marked copy's (a password manager's) text is never asked for.
class TWaylandClipboard final : public IClipboard
{
public:
    // Whether this process holds the clipboard now; asked on the GUI thread at each delivery.
    using TOwnsSelection = std::function<bool()>;

    // Null when WAYLAND_DISPLAY names no compositor, or it offers no seat or neither data-control
    // protocol, or the watcher's thread cannot be set up.
    static std::unique_ptr<TWaylandClipboard> Create(std::function<void()> changed, TOwnsSelection ownsSelection,
                                                     TWaylandTransfer::TOptions options = {});
    // The same on a connection already made (a test's own compositor).
    static std::unique_ptr<TWaylandClipboard> Create(TWaylandDisplay display, std::function<void()> changed,
                                                     TOwnsSelection ownsSelection,
                                                     TWaylandTransfer::TOptions options = {});

    // Made on the GUI thread, which `changed` is called on.
    TWaylandClipboard(std::function<void()> changed, TOwnsSelection ownsSelection);
    TWaylandClipboard(const TWaylandClipboard&) = delete;
    TWaylandClipboard& operator=(const TWaylandClipboard&) = delete;
    // Stops the watcher at once, dropping the transfers under way and the results not yet delivered.
    ~TWaylandClipboard() override;

    bool HasText() override;
    bool DoNotRecord() override;
    std::string GetText() override;

    // The protocol watched through, for messages.
    std::string Describe() const { return FWatcher->Describe(); }
    // Selections whose source was replaced before it had written any text.
    std::uint64_t ReplacedChanges() const { return FWatcher->ReplacedChanges(); }

private:
    using TResult = TWaylandTransfer::TResult;

    // On the watcher's thread.
    void Publish(TResult result);
    // On the GUI thread: delivers every published result in order.
    void Deliver();

    std::function<void()> FChanged;
    TOwnsSelection FOwnsSelection;
    // Lives in the GUI thread; queued calls to it run there.
    std::unique_ptr<QObject> FContext;
    std::optional<TResult> FCurrent;
    std::mutex FLock;
    std::deque<TResult> FPublished;                     // guarded by FLock
    bool FDeliveryQueued = false;                       // guarded by FLock
    std::unique_ptr<TWaylandClipboardWatcher> FWatcher; // last: stopped before the rest goes
};

} // namespace quillbox::qt
