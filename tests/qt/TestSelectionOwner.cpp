/*
 * Plays a separate X client that owns CLIPBOARD for a test and answers selection requests as its
 * TOwnerScript dictates. The constructor connects, creates a hidden window, interns every atom the
 * script names and opens a stop pipe, then calls Take unless the script defers it. Take learns a
 * real server time, takes the selection, checks it holds it, and only then starts the thread that
 * runs Serve. Serve passes each event to Handle, which routes requests to Answer and property
 * deletions to SendPiece for INCR transfers. The test thread reads FServed and FClearedAt under
 * FServedLock and the counters as atomics, while the serving thread writes them.
 */
#include "TestSelectionOwner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace quillbox::qt::test {

namespace {

// xcb hands back replies and events in malloc'd memory, so each one is held with std::free as its
// deleter.
template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

TTestSelectionOwner::TTestSelectionOwner(TOwnerScript script) : FScript(std::move(script))
{
    int screenNumber = 0;
    // A null display name makes xcb use DISPLAY, and screenNumber receives that display's default
    // screen.
    FConnection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(FConnection) != 0) {
        xcb_disconnect(FConnection);
        throw std::runtime_error("the test owner cannot reach the X server");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    // Advances the roots iterator to that screen so the window gets the right root as its parent.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    // resource_id_mask covers the bits a client varies between its own resources, so its
    // complement keeps only the bits shared by every window of one client; Note uses it to group
    // requestors by client.
    FClientMask = ~xcb_get_setup(FConnection)->resource_id_mask;
    FWindow = xcb_generate_id(FConnection);
    // An unmapped 1x1 input-only window, used only to own the selection and receive events.
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    FClipboard = Atom("CLIPBOARD");
    for (const std::string& name : FScript.Targets)
        FTargetAtoms.push_back(Atom(name));
    // Kept in the same order as FScript.Extra, so an atom's index finds its data in Answer.
    for (const auto& [name, data] : FScript.Extra)
        FExtraAtoms.push_back(Atom(name));
    FTargetsAtom = Atom("TARGETS");
    FIncrAtom = Atom("INCR");
    FTypeAtom = Atom(FScript.Type);
    // Serve polls the read end; the destructor writes a byte to the write end to stop it.
    if (::pipe(FStop) != 0) {
        xcb_disconnect(FConnection);
        throw std::runtime_error("pipe");
    }
    if (!FScript.TakeLater)
        Take();
}

void TTestSelectionOwner::Take()
{
    // A second call returns at once, because the thread only exists after a successful take.
    if (FThread.joinable())
        return;
    // The server's time now: the time stamp of a change to a property of our own (ICCCM §2.1).
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(FConnection, FWindow, XCB_CW_EVENT_MASK, &events);
    // Appending zero bytes leaves the property unchanged but still makes the server send a
    // PropertyNotify stamped with its current time.
    xcb_change_property(FConnection, XCB_PROP_MODE_APPEND, FWindow, FClipboard, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(FConnection);
    while (FOwnedSince == XCB_CURRENT_TIME) {
        const TReply<xcb_generic_event_t> event(xcb_wait_for_event(FConnection), &std::free);
        // A null event means the connection failed; FOwnedSince then stays XCB_CURRENT_TIME.
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            FOwnedSince = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
    }
    // The first owner is set at FOwnedSince and the second at the time the request is handled,
    // both inside one grab. FOwnedSince keeps the first time, and FWindow becomes the second
    // window so the check below expects it.
    if (FScript.TakesTwice) {
        const xcb_window_t second = xcb_generate_id(FConnection);
        xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, second, FWindow, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_grab_server(FConnection);
        xcb_set_selection_owner(FConnection, FWindow, FClipboard, FOwnedSince);
        FWindow = second;
        xcb_set_selection_owner(FConnection, FWindow, FClipboard, XCB_CURRENT_TIME);
        xcb_ungrab_server(FConnection);
    } else {
        xcb_set_selection_owner(FConnection, FWindow, FClipboard, FOwnedSince);
    }
    const TReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(FConnection, xcb_get_selection_owner(FConnection, FClipboard), nullptr),
        &std::free);
    // When this runs from the constructor, a throw skips the destructor, so the connection and
    // pipe are released here. With TakeLater the object is already built, and its destructor
    // releases them.
    if (!owner || owner->owner != FWindow) {
        if (!FScript.TakeLater) {
            xcb_disconnect(FConnection);
            ::close(FStop[0]);
            ::close(FStop[1]);
        }
        throw std::runtime_error("the test owner did not get CLIPBOARD");
    }
    // Only this thread uses the connection from here until the destructor joins it.
    FThread = std::thread([this] { Serve(); });
}

TTestSelectionOwner::~TTestSelectionOwner()
{
    const char byte = 0;
    // The byte is never read, so the pipe stays readable and every later poll in Serve returns at
    // once.
    [[maybe_unused]] const ssize_t written = ::write(FStop[1], &byte, 1);
    if (FThread.joinable())
        FThread.join();
    // DieMidIncr has already disconnected, and a second disconnect must be avoided.
    if (!FDead)
        xcb_disconnect(FConnection);
    ::close(FStop[0]);
    ::close(FStop[1]);
}

xcb_atom_t TTestSelectionOwner::Atom(const std::string& name)
{
    const TReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(FConnection,
                              xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
                              nullptr),
        &std::free);
    // Any error gives XCB_ATOM_NONE, since a null reply leaves no atom to read.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_timestamp_t TTestSelectionOwner::ClearedAt() const
{
    // The serving thread writes FClearedAt in Handle, so it is read under the lock.
    const std::lock_guard<std::mutex> lock(FServedLock);
    return FClearedAt;
}

TServedClients TTestSelectionOwner::Served() const
{
    const std::lock_guard<std::mutex> lock(FServedLock);
    return FServed;
}

void TTestSelectionOwner::Serve()
{
    pollfd fds[2] = {{xcb_get_file_descriptor(FConnection), POLLIN, 0}, {FStop[0], POLLIN, 0}};
    while (!FDead) {
        // Events held back during a round trip are handled first, so everything is handled in the
        // order the server sent it.
        for (;;) {
            if (!FPending.empty()) {
                const xcb_generic_event_t event = FPending.front();
                FPending.pop_front();
                Handle(event);
            } else if (xcb_generic_event_t* raw = xcb_poll_for_event(FConnection)) {
                const TReply<xcb_generic_event_t> event(raw, &std::free);
                Handle(*event);
            } else {
                break;
            }
            // After DieMidIncr the connection is freed and must not be polled again.
            if (FDead)
                return;
        }
        if (xcb_connection_has_error(FConnection) != 0)
            return;
        ::poll(fds, 2, -1);
        if ((fds[1].revents & POLLIN) != 0)
            return;
    }
}

void TTestSelectionOwner::Handle(const xcb_generic_event_t& event)
{
    // StallMidIncr leaves the connection open but ignores everything after the first piece.
    if (FStalled)
        return;
    // The high bit only marks an event sent by a client, so it is masked off.
    const std::uint8_t code = event.response_type & 0x7f;
    if (code == XCB_SELECTION_REQUEST) {
        ++FRequests;
        if (FScript.Fault != TOwnerScript::TFault::Hang)
            Answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
    } else if (code == XCB_SELECTION_CLEAR) {
        const std::lock_guard<std::mutex> lock(FServedLock);
        // Only the first SelectionClear's time is kept.
        if (FClearedAt == XCB_CURRENT_TIME)
            FClearedAt = reinterpret_cast<const xcb_selection_clear_event_t&>(event).time;
    } else if (code == XCB_PROPERTY_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // The requestor deleting the property is its signal that it is ready for the next INCR
        // piece.
        if (notify.state != XCB_PROPERTY_DELETE)
            return;
        const auto incr = std::find_if(FIncrs.begin(), FIncrs.end(), [&](const TIncr& i) {
            return i.Requestor == notify.window && i.Property == notify.atom;
        });
        if (incr != FIncrs.end())
            SendPiece(*incr);
    }
}

// After a round trip every event the server sent before its reply has been read (xcb reads in order):
// those are kept, to be handled in turn, and a SelectionClear among them is noted now.
bool TTestSelectionOwner::ClearedByRoundTrip()
{
    // GetInputFocus serves as a cheap round trip; only the wait for its reply matters, and the
    // reply is freed unread.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(FConnection)) {
        const TReply<xcb_generic_event_t> event(raw, &std::free);
        if ((event->response_type & 0x7f) == XCB_SELECTION_CLEAR)
            Handle(*event);
        else
            FPending.push_back(*event);
    }
    return ClearedAt() != XCB_CURRENT_TIME;
}

void TTestSelectionOwner::Note(std::vector<TServedClients::TRequest> TServedClients::*list,
                               const xcb_selection_request_event_t& request)
{
    // One client asking again for the same time is recorded once.
    const TServedClients::TRequest noted{request.requestor & FClientMask, request.time};
    const std::lock_guard<std::mutex> lock(FServedLock);
    std::vector<TServedClients::TRequest>& requests = FServed.*list;
    if (std::find(requests.begin(), requests.end(), noted) == requests.end())
        requests.push_back(noted);
}

void TTestSelectionOwner::Answer(const xcb_selection_request_event_t& request)
{
    // A property of None comes from an obsolete requestor, which expects the reply stored under
    // the target atom.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    bool served = false;
    bool text = false;
    // The request is refused by leaving served false, so the notify below carries property None.
    if (!FScript.IgnoresTime && request.time != XCB_CURRENT_TIME && request.time < FOwnedSince) {
        // A request for a moment before we owned the selection: not ours to answer.
    } else if (request.target == FTargetsAtom) {
        if (FScript.ListsTargets) {
            std::vector<xcb_atom_t> targets = {FTargetsAtom};
            targets.insert(targets.end(), FTargetAtoms.begin(), FTargetAtoms.end());
            targets.insert(targets.end(), FExtraAtoms.begin(), FExtraAtoms.end());
            xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(targets.size()), targets.data());
            served = true;
        }
    } else if (const auto extra = std::find(FExtraAtoms.begin(), FExtraAtoms.end(), request.target);
               extra != FExtraAtoms.end()) {
        const std::string& data = FScript.Extra[static_cast<std::size_t>(extra - FExtraAtoms.begin())].second;
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                            static_cast<std::uint32_t>(data.size()), data.data());
        served = true;
    } else if (std::find(FTargetAtoms.begin(), FTargetAtoms.end(), request.target) != FTargetAtoms.end()) {
        const xcb_atom_t type = FTypeAtom;
        // The requestor's window is watched so its deletions of the property arrive. The INCR
        // property holds only the total size as one 32-bit value, and SendPiece sends the text
        // itself.
        if (FScript.IncrPiece > 0) {
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(FConnection, request.requestor, XCB_CW_EVENT_MASK, &events);
            const auto size = static_cast<std::uint32_t>(FScript.Text.size());
            xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, request.requestor, property, FIncrAtom, 32, 1,
                                &size);
            FIncrs.push_back({request.requestor, property, type, 0});
        } else {
            xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                                static_cast<std::uint32_t>(FScript.Text.size()), FScript.Text.data());
        }
        // An INCR transfer is counted once here, when it starts, not once per piece.
        ++FTextTransfers;
        served = true;
        text = true;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : xcb_atom_t{XCB_ATOM_NONE};
    // Addressed with an empty event mask, so the event goes to the requestor window's owning
    // client.
    xcb_send_event(FConnection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(FConnection);
    // Only text replies need the round trip that decides between Clean and Late.
    if (!text)
        Note(&TServedClients::Other, request);
    else if (ClearedByRoundTrip())
        Note(&TServedClients::Late, request);
    else
        Note(&TServedClients::Clean, request);
}

void TTestSelectionOwner::SendPiece(TIncr& incr)
{
    // For example, 10 bytes in pieces of 4 go as 4, 4 and 2, then a 0-byte piece that ends the
    // transfer, making four in FPiecesSent.
    const std::size_t length = std::min(FScript.IncrPiece, FScript.Text.size() - incr.Sent);
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, incr.Requestor, incr.Property, incr.Type, 8,
                        static_cast<std::uint32_t>(length), FScript.Text.data() + incr.Sent);
    xcb_flush(FConnection);
    const bool first = incr.Sent == 0;
    incr.Sent += length;
    ++FPiecesSent;
    if (length == 0) {
        // The element's index comes from its address, and incr refers to freed storage after this
        // line.
        FIncrs.erase(FIncrs.begin() + (&incr - FIncrs.data()));
        return;
    }
    // Only the first piece triggers the DieMidIncr or StallMidIncr fault.
    if (first && FScript.Fault == TOwnerScript::TFault::DieMidIncr) {
        xcb_disconnect(FConnection);
        FDead = true;
    }
    FStalled = first && FScript.Fault == TOwnerScript::TFault::StallMidIncr;
}

} // namespace quillbox::qt::test
