#pragma once

#include "platform/Clipboard.h"
#include "platform/qt/ClipResult.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QObject;

namespace quillbox::qt {

// The clipboard as the capture reads it, fed by a watcher that fetches each change on a thread of its
// own and publishes one result per change, in order.
//
// Invariants. Results are delivered on the GUI thread in the order they were published: each becomes
// the current one, `changed` is called (unless `ignore` says the change is this process's own), and it
// is cleared, so HasText, DoNotRecord and GetText answer from it inside `changed` only and give no text
// outside; GetText gives a result's text once. `changed` may run a nested event loop (a prompt) that
// delivers the next results from inside it; each is taken from the front, so the order holds.
class TDeliveredClipboard : public IClipboard
{
public:
    // Tells whether a result is this process's own copy, which gives nothing; called on the GUI thread.
    using TIgnore = std::function<bool(const TClipResult& result)>;

    // Made on the GUI thread, which `changed` and `ignore` are called on. `ignore` may be null.
    TDeliveredClipboard(std::function<void()> changed, TIgnore ignore);
    TDeliveredClipboard(const TDeliveredClipboard&) = delete;
    TDeliveredClipboard& operator=(const TDeliveredClipboard&) = delete;
    ~TDeliveredClipboard() override;

    bool HasText() override;
    bool DoNotRecord() override;
    std::string GetText() override;

protected:
    // From any thread; a descendant stops its watcher before this object goes.
    void Publish(TClipResult result);

private:
    void Deliver();

    std::function<void()> FChanged;
    TIgnore FIgnore;
    // Lives in the GUI thread; queued calls to it run there.
    std::unique_ptr<QObject> FContext;
    std::optional<TClipResult> FCurrent;
    std::mutex FLock;
    std::deque<TClipResult> FPublished; // guarded by FLock
    bool FDeliveryQueued = false;       // guarded by FLock
};

} // namespace quillbox::qt
