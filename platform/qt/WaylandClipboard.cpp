#include "platform/qt/WaylandClipboard.h"

#include <QMetaObject>
#include <QObject>

#include <wayland-client.h>

#include <cstdio>
#include <system_error>

namespace quillbox::qt {

std::unique_ptr<TWaylandClipboard> TWaylandClipboard::Create(std::function<void()> changed,
                                                             TOwnsSelection ownsSelection,
                                                             TWaylandTransfer::TOptions options)
{
    TWaylandDisplay display(wl_display_connect(nullptr));
    if (!display.Get())
        return nullptr;
    return Create(std::move(display), std::move(changed), std::move(ownsSelection), options);
}

std::unique_ptr<TWaylandClipboard> TWaylandClipboard::Create(TWaylandDisplay display, std::function<void()> changed,
                                                             TOwnsSelection ownsSelection,
                                                             TWaylandTransfer::TOptions options)
{
    try {
        auto clipboard = std::make_unique<TWaylandClipboard>(std::move(changed), std::move(ownsSelection));
        TWaylandClipboard* self = clipboard.get();
        clipboard->FWatcher = std::make_unique<TWaylandClipboardWatcher>(
            std::move(display), options, [self](TResult result) { self->Publish(std::move(result)); });
        if (!clipboard->FWatcher->Watching())
            return nullptr;
        return clipboard;
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "quillbox: clipboard changes cannot be watched: %s\n", e.what());
        return nullptr;
    }
}

TWaylandClipboard::TWaylandClipboard(std::function<void()> changed, TOwnsSelection ownsSelection)
    : FChanged(std::move(changed)), FOwnsSelection(std::move(ownsSelection)), FContext(std::make_unique<QObject>())
{
}

TWaylandClipboard::~TWaylandClipboard()
{
    // Joined before FContext goes, which takes any queued delivery with it.
    FWatcher.reset();
}

bool TWaylandClipboard::HasText()
{
    // A marked copy has text, but it is not read: the caller asks DoNotRecord next and stops there.
    return FCurrent && FCurrent->Kind != TResult::TKind::NoText;
}

bool TWaylandClipboard::DoNotRecord()
{
    return FCurrent && FCurrent->Kind == TResult::TKind::DoNotRecord;
}

std::string TWaylandClipboard::GetText()
{
    if (!FCurrent || FCurrent->Kind != TResult::TKind::Text)
        return std::string();
    // Given once, and moved: a 100 MB clip is not held twice.
    std::string text = std::move(FCurrent->Text);
    FCurrent->Kind = TResult::TKind::NoText;
    return text;
}

void TWaylandClipboard::Publish(TResult result)
{
    {
        const std::lock_guard lock(FLock);
        FPublished.push_back(std::move(result));
        if (std::exchange(FDeliveryQueued, true))
            return;
    }
    QMetaObject::invokeMethod(
        FContext.get(), [this] { Deliver(); }, Qt::QueuedConnection);
}

void TWaylandClipboard::Deliver()
{
    // `changed` may run a nested event loop (a prompt) that delivers the next results from inside this
    // one; each is taken from the front and read inside its own `changed`, so the order holds.
    for (;;) {
        {
            const std::lock_guard lock(FLock);
            if (FPublished.empty()) {
                FDeliveryQueued = false;
                return;
            }
            FCurrent = std::move(FPublished.front());
            FPublished.pop_front();
        }
        try {
            // Qt holds the clipboard as its own until the compositor cancels its source, which the
            // compositor does as it announces the next selection to us. A result is published only once
            // its source has written through a pipe, so by its delivery Qt has as a rule handled that
            // cancellation; a copy of ours replaced before its own delivery is taken for another's.
            const bool ours = FOwnsSelection && FOwnsSelection();
            if (!ours && FChanged)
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
