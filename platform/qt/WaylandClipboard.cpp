#include "platform/qt/WaylandClipboard.h"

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
            std::move(display), options, [self](TClipResult result) { self->Publish(std::move(result)); });
        if (!clipboard->FWatcher->Watching())
            return nullptr;
        return clipboard;
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "quillbox: clipboard changes cannot be watched: %s\n", e.what());
        return nullptr;
    }
}

// Qt holds the clipboard as its own until the compositor cancels its source, which the compositor
// does as it announces the next selection to us. A result is published only once its source has
// written through a pipe, so by its delivery Qt has as a rule handled that cancellation; a copy of ours
// replaced before its own delivery is taken for another's.
TWaylandClipboard::TWaylandClipboard(std::function<void()> changed, TOwnsSelection ownsSelection)
    : TDeliveredClipboard(std::move(changed), std::move(ownsSelection))
{
}

TWaylandClipboard::~TWaylandClipboard()
{
    // Joined before the base goes, which takes any queued delivery with it.
    FWatcher.reset();
}

} // namespace quillbox::qt
