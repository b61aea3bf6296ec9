#include "platform/qt/wayland/WaylandClipboard.h"

#include <wayland-client.h>

#include <cstdio>
#include <system_error>

namespace quillbox::qt {

std::unique_ptr<TWaylandClipboard> TWaylandClipboard::Create(std::function<void()> changed, TIsOwnCopy isOwnCopy,
                                                             TWaylandTransfer::TOptions options)
{
    TWaylandDisplay display(wl_display_connect(nullptr));
    if (!display.Get())
        return nullptr;
    return Create(std::move(display), std::move(changed), std::move(isOwnCopy), options);
}

std::unique_ptr<TWaylandClipboard> TWaylandClipboard::Create(TWaylandDisplay display, std::function<void()> changed,
                                                             TIsOwnCopy isOwnCopy, TWaylandTransfer::TOptions options)
{
    try {
        auto clipboard = std::make_unique<TWaylandClipboard>(std::move(changed), std::move(isOwnCopy));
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

// A selection event does not say whose the selection is, and whether Qt still owns the clipboard at a
// delivery depends on whether Qt has yet handled the cancellation of its source, which races with the
// next program's copy. So our own copies are known by their text instead.
TWaylandClipboard::TWaylandClipboard(std::function<void()> changed, TIsOwnCopy isOwnCopy)
    : TDeliveredClipboard(std::move(changed), [isOwnCopy = std::move(isOwnCopy)](const TClipResult& result) {
          return isOwnCopy && result.Kind == TClipResult::TKind::Text && isOwnCopy(result.Text);
      })
{
}

TWaylandClipboard::~TWaylandClipboard()
{
    // Joined before the base goes, which takes any queued delivery with it.
    FWatcher.reset();
}

} // namespace quillbox::qt
