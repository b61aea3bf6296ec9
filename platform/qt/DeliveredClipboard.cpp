/*
 * Hands clipboard results from a watcher thread to the GUI thread. Publish appends to a queue
 * under FLock and posts a Deliver call to FContext only when none is pending. Deliver then drains
 * the queue on the GUI thread, making each result FCurrent while the callbacks run and clearing it
 * afterwards.
 */
#include "platform/qt/DeliveredClipboard.h"

#include <QMetaObject>
#include <QObject>

#include <cstdio>
#include <utility>

namespace quillbox::qt {

TDeliveredClipboard::TDeliveredClipboard(std::function<void()> changed, TIgnore ignore)
    : FChanged(std::move(changed)), FIgnore(std::move(ignore)), FContext(std::make_unique<QObject>())
{
}

TDeliveredClipboard::~TDeliveredClipboard() = default;

bool TDeliveredClipboard::HasText()
{
    // A marked copy has text, but it is not read: the caller asks DoNotRecord next and stops there.
    return FCurrent && FCurrent->Kind != TClipResult::TKind::NoText;
}

bool TDeliveredClipboard::DoNotRecord()
{
    return FCurrent && FCurrent->Kind == TClipResult::TKind::DoNotRecord;
}

std::string TDeliveredClipboard::GetText()
{
    if (!FCurrent || FCurrent->Kind != TClipResult::TKind::Text)
        return std::string();
    // Given once, and moved: a 100 MB clip is not held twice.
    std::string text = std::move(FCurrent->Text);
    FCurrent->Kind = TClipResult::TKind::NoText;
    return text;
}

void TDeliveredClipboard::Publish(TClipResult result)
{
    {
        const std::lock_guard lock(FLock);
        FPublished.push_back(std::move(result));
        // std::exchange sets the flag and returns its old value, so a burst of results queues a
        // single Deliver.
        if (std::exchange(FDeliveryQueued, true))
            return;
    }
    QMetaObject::invokeMethod(
        FContext.get(), [this] { Deliver(); }, Qt::QueuedConnection);
}

void TDeliveredClipboard::Deliver()
{
    for (;;) {
        {
            const std::lock_guard lock(FLock);
            if (FPublished.empty()) {
                // The flag is cleared under the lock that saw the queue empty, so a concurrent
                // Publish either lands before this check or finds the flag clear and queues a new
                // Deliver.
                FDeliveryQueued = false;
                return;
            }
            FCurrent = std::move(FPublished.front());
            FPublished.pop_front();
        }
        // A callback's exception is printed rather than let out of a Qt event handler, and the
        // loop goes on with the next result.
        try {
            if (!(FIgnore && FIgnore(*FCurrent)) && FChanged)
                FChanged();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quillbox: %s\n", e.what());
        } catch (...) {
            std::fputs("quillbox: an unknown error while handling a clipboard change\n", stderr);
        }
        FCurrent.reset();
    }
}

} // namespace quillbox::qt
