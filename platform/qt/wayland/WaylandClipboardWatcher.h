#pragma once

#include "platform/qt/WatcherThread.h"
#include "platform/qt/wayland/WaylandDataControl.h"
#include "platform/qt/wayland/WaylandTransfer.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace quillbox::qt {

// Watches a seat's clipboard selection through data-control on a thread and connection of its own, and
// reads the text of every new selection at once, through a pipe of that selection's offer.
//
// Invariants. Each selection event with an offer yields exactly one result, and results are published
// in the order of the events; an emptied selection yields none. Several transfers run at once, each on
// its own pipe, so a large or hung source does not hold up the reading of a newer one; only the
// publication waits, in order, until it ends or its bounded wait gives up.
class TWaylandClipboardWatcher
{
public:
    using TPublish = std::function<void(TWaylandTransfer::TResult result)>;

    // `publish` is called on the watcher's thread. Throws std::system_error when the thread cannot be
    // given a way to stop.
    TWaylandClipboardWatcher(TWaylandDisplay display, TWaylandTransfer::TOptions options, TPublish publish);
    TWaylandClipboardWatcher(const TWaylandClipboardWatcher&) = delete;
    TWaylandClipboardWatcher& operator=(const TWaylandClipboardWatcher&) = delete;
    // Wakes the thread and joins it; transfers under way are dropped.
    ~TWaylandClipboardWatcher();

    // Null when the compositor offers no seat or neither data-control protocol; then no thread runs.
    bool Watching() const { return FDataControl != nullptr; }
    // The protocol watched through, for messages.
    std::string Describe() const { return FDataControl ? FDataControl->Describe() : std::string(); }

    // Selections whose source was replaced before it had written any text.
    std::uint64_t ReplacedChanges() const { return FReplaced.load(); }

private:
    void Loop();
    void OnSelection(std::unique_ptr<IWaylandOffer> offer);
    // Publishes the results at the front that have ended, in order.
    void Settle();
    int PollTimeoutMs() const;

    TWaylandTransfer::TOptions FOptions;
    TPublish FPublish;
    std::unique_ptr<TWaylandDataControl> FDataControl;
    // Transfers in the order of their selections; the front one's result is published first. They go
    // before FDataControl, whose connection their offers belong to.
    std::deque<std::unique_ptr<TWaylandTransfer>> FTransfers;
    std::atomic<std::uint64_t> FReplaced{0};
    // Last: stopped first, before the members its loop uses.
    TWatcherThread FThread;
};

} // namespace quillbox::qt
