#include "platform/qt/wayland/WaylandClipboardWatcher.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <vector>

namespace quillbox::qt {

namespace {

void SayLost()
{
    std::fputs("quillbox: lost the connection to the Wayland compositor; clipboard changes are no longer seen\n",
               stderr);
}

} // namespace

TWaylandClipboardWatcher::TWaylandClipboardWatcher(TWaylandDisplay display, TWaylandTransfer::TOptions options,
                                                   TPublish publish)
    : FOptions(options), FPublish(std::move(publish))
{
    FDataControl = TWaylandDataControl::Create(
        std::move(display), [this](std::unique_ptr<IWaylandOffer> offer) { OnSelection(std::move(offer)); });
    if (FDataControl)
        FThread.Start([this] { Loop(); });
}

TWaylandClipboardWatcher::~TWaylandClipboardWatcher()
{
    FThread.Stop();
    FTransfers.clear();
}

void TWaylandClipboardWatcher::Loop()
{
    wl_display* display = FDataControl->Display();
    std::vector<pollfd> fds;
    std::vector<TWaylandTransfer*> polled;
    for (;;) {
        // The Wayland client's reading protocol (https://wayland.freedesktop.org/docs/html/apb.html,
        // wl_display_prepare_read): events already queued are dispatched before this thread may read.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) {
                SayLost();
                return;
            }
        Settle();
        const bool flushed = wl_display_flush(display) >= 0 || errno != EAGAIN;
        fds.assign({{FDataControl->Fd(), static_cast<short>(POLLIN | (flushed ? 0 : POLLOUT)), 0},
                    {FThread.WakeFd(), POLLIN, 0}});
        polled.clear();
        for (const auto& transfer : FTransfers)
            if (!transfer->Ended()) {
                fds.push_back({transfer->Fd(), POLLIN, 0});
                polled.push_back(transfer.get());
            }
        if (::poll(fds.data(), fds.size(), PollTimeoutMs()) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            return;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
        if ((fds[1].revents & POLLIN) != 0)
            return;
        for (std::size_t i = 0; i < polled.size(); ++i)
            if (fds[i + 2].revents != 0)
                polled[i]->OnReadable();
        // New selections are read after the pipes, so a source that wrote all its text before it was
        // replaced still counts as read.
        if (wl_display_dispatch_pending(display) < 0 || wl_display_get_error(display) != 0) {
            SayLost();
            return;
        }
        const auto now = TWaylandTransfer::TClock::now();
        for (const auto& transfer : FTransfers)
            transfer->CheckTime(now);
        Settle();
        if (FDataControl->Finished()) {
            std::fputs("quillbox: the compositor ended the clipboard watch (the seat is gone)\n", stderr);
            return;
        }
    }
}

void TWaylandClipboardWatcher::OnSelection(std::unique_ptr<IWaylandOffer> offer)
{
    // Every source still owing its text may now be cancelled.
    for (const auto& transfer : FTransfers)
        transfer->Replace();
    // An emptied selection (its source gone) is no copy.
    if (!offer)
        return;
    FTransfers.push_back(std::make_unique<TWaylandTransfer>(std::move(offer), FOptions));
    FTransfers.back()->Start();
}

void TWaylandClipboardWatcher::Settle()
{
    while (!FTransfers.empty() && FTransfers.front()->Ended()) {
        const std::unique_ptr<TWaylandTransfer> transfer = std::move(FTransfers.front());
        FTransfers.pop_front();
        if (transfer->Replaced())
            ++FReplaced;
        FPublish(transfer->TakeResult());
    }
}

int TWaylandClipboardWatcher::PollTimeoutMs() const
{
    bool any = false;
    auto first = TWaylandTransfer::TClock::time_point::max();
    for (const auto& transfer : FTransfers)
        if (!transfer->Ended()) {
            any = true;
            first = std::min(first, transfer->Deadline());
        }
    if (!any)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - TWaylandTransfer::TClock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 60000)) : 0;
}

} // namespace quillbox::qt
