#include "platform/qt/x11/XcbClipboardWatcher.h"

#include <xcb/xfixes.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>

namespace quillbox::qt {

namespace {

std::uint8_t EventCode(const xcb_generic_event_t& event)
{
    return event.response_type & 0x7f;
}

} // namespace

TXcbClipboardWatcher::TXcbClipboardWatcher(std::unique_ptr<TXcbConnection> connection, std::uint8_t xfixesFirstEvent,
                                           xcb_connection_t* ownConnection, TXcbTransfer::TOptions options,
                                           TPublish publish)
    : FConnection(std::move(connection)), FXfixesFirstEvent(xfixesFirstEvent), FOwnConnection(ownConnection),
      FOptions(options), FPublish(std::move(publish)), FClipboard(FConnection->Atom("CLIPBOARD")),
      FProperty(FConnection->Atom("QUILLBOX_SELECTION")), FAtoms(TXcbSelectionAtoms::Intern(*FConnection))
{
    xcb_connection_t* c = FConnection->Get();
    xcb_xfixes_select_selection_input(c, FConnection->Screen()->root, FClipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Once the server has answered this, it sends us every later change.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    FThread.Start([this] { Loop(); });
}

TXcbClipboardWatcher::~TXcbClipboardWatcher()
{
    FThread.Stop();
}

void TXcbClipboardWatcher::Loop()
{
    xcb_connection_t* c = FConnection->Get();
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const TXcbReply<xcb_generic_event_t> event(raw);
            HandleEvent(*event);
            Settle();
        }
        if (FConnection->HasError()) {
            std::fputs("quillbox: lost the connection to the X server; clipboard changes are no longer seen\n", stderr);
            return;
        }
        const auto now = TXcbTransfer::TClock::now();
        for (TChange& change : FChanges)
            change.Transfer->CheckTime(now);
        Settle();
        pollfd fds[2] = {{FConnection->Fd(), POLLIN, 0}, {FThread.WakeFd(), POLLIN, 0}};
        if (::poll(fds, 2, PollTimeoutMs()) < 0 && errno != EINTR)
            return;
        if ((fds[1].revents & POLLIN) != 0)
            return;
    }
}

void TXcbClipboardWatcher::HandleEvent(const xcb_generic_event_t& event)
{
    const std::uint8_t code = EventCode(event);
    if (code == FXfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        OnSelectionEvent(event);
        return;
    }
    xcb_window_t window = XCB_WINDOW_NONE;
    if (code == XCB_SELECTION_NOTIFY)
        window = reinterpret_cast<const xcb_selection_notify_event_t&>(event).requestor;
    else if (code == XCB_PROPERTY_NOTIFY)
        window = reinterpret_cast<const xcb_property_notify_event_t&>(event).window;
    else
        return;
    for (TChange& change : FChanges)
        if (!change.WindowReleased && change.Transfer->Window() == window)
            change.Transfer->HandleEvent(event);
}

void TXcbClipboardWatcher::OnSelectionEvent(const xcb_generic_event_t& event)
{
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.selection != FClipboard)
        return;
    if (notify.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
        // XFixes tells of the window or client of the present owner going away, which can only be the
        // owner of the newest change.
        if (FNewest != nullptr)
            FNewest->OwnerGone();
        return;
    }
    // Every request still waiting for its first answer may now reach the new owner.
    for (TChange& change : FChanges)
        if (change.Transfer->Replace())
            ++FReplaced;
    FNewest = nullptr;
    // An owner that goes away leaves no text, and our own copies are no change to capture.
    if (notify.owner == XCB_WINDOW_NONE || CreatedBy(FOwnConnection, notify.owner) ||
        CreatedBy(FConnection->Get(), notify.owner))
        return;
    auto transfer = std::make_unique<TXcbTransfer>(*FConnection, FAtoms, FClipboard, TakeWindow(), FProperty,
                                                   notify.selection_timestamp, FOptions);
    FNewest = transfer.get();
    FChanges.push_back({std::move(transfer), false});
    FNewest->Start();
}

void TXcbClipboardWatcher::Settle()
{
    for (TChange& change : FChanges)
        if (!change.WindowReleased && change.Transfer->End() != TXcbTransfer::TEnd::Running) {
            ReleaseWindow(*change.Transfer);
            change.WindowReleased = true;
        }
    while (!FChanges.empty() && FChanges.front().WindowReleased) {
        TXcbTransfer::TResult result = FChanges.front().Transfer->TakeResult();
        if (FNewest == FChanges.front().Transfer.get())
            FNewest = nullptr;
        FChanges.pop_front();
        FPublish(std::move(result));
    }
}

int TXcbClipboardWatcher::PollTimeoutMs() const
{
    if (FChanges.empty())
        return -1;
    const auto now = TXcbTransfer::TClock::now();
    auto first = FChanges.front().Transfer->Deadline();
    for (const TChange& change : FChanges)
        if (!change.WindowReleased)
            first = std::min(first, change.Transfer->Deadline());
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - now).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

xcb_window_t TXcbClipboardWatcher::TakeWindow()
{
    const auto now = TXcbTransfer::TClock::now();
    // A parked window returns once its owner has had longer than any transfer may last to write to it.
    for (auto it = FParked.begin(); it != FParked.end();)
        if (it->Until <= now) {
            xcb_delete_property(FConnection->Get(), it->Window, FProperty);
            FFreeWindows.push_back(it->Window);
            it = FParked.erase(it);
        } else {
            ++it;
        }
    if (FFreeWindows.empty())
        return FConnection->CreateRequestorWindow();
    const xcb_window_t window = FFreeWindows.back();
    FFreeWindows.pop_back();
    return window;
}

void TXcbClipboardWatcher::ReleaseWindow(const TXcbTransfer& transfer)
{
    // A window is never destroyed while an owner may still write to it: many Xlib clients exit on the
    // BadWindow error that would give them.
    if (transfer.End() == TXcbTransfer::TEnd::Clean)
        FFreeWindows.push_back(transfer.Window());
    else
        FParked.push_back({transfer.Window(), TXcbTransfer::TClock::now() + FOptions.TotalLimit});
}

} // namespace quillbox::qt
