#include "platform/qt/x11/XcbTransfer.h"

#include <algorithm>
#include <cstring>

namespace quillbox::qt {

namespace {

// Large properties are fetched in pieces of this many 32-bit units (4 MiB), so no single reply has to
// hold a whole 100 MiB text next to the string it is copied into.
constexpr std::uint32_t KChunkLongs = 1u << 20;
// As much as any property can hold: an INCR piece is fetched, and deleted, in one reply.
constexpr std::uint32_t KWholeProperty = 0x1fffffff;
// The most room taken ahead for an incremental transfer, whatever size its owner announces.
constexpr std::size_t KMostReserved = std::size_t{512} << 20;

std::uint8_t EventCode(const xcb_generic_event_t& event)
{
    return event.response_type & 0x7f;
}

} // namespace

TXcbTransfer::TXcbTransfer(const TXcbConnection& connection, const TXcbSelectionAtoms& atoms, xcb_atom_t selection,
                           xcb_window_t window, xcb_atom_t property, xcb_timestamp_t time, TOptions options)
    : FConnection(connection), FAtoms(atoms), FSelection(selection), FWindow(window), FProperty(property), FTime(time),
      FOptions(options), FStart(TClock::now()), FLastProgress(FStart)
{
}

void TXcbTransfer::Start()
{
    Ask(FAtoms.Targets);
}

void TXcbTransfer::Ask(xcb_atom_t target)
{
    xcb_connection_t* c = FConnection.Get();
    FAsked = target;
    xcb_delete_property(c, FWindow, FProperty);
    xcb_convert_selection(c, FWindow, FSelection, target, FProperty, FTime);
    xcb_flush(c);
}

void TXcbTransfer::AskNextText()
{
    FPhase = TPhase::Text;
    if (FNextText >= FTextTargets.size()) {
        Finish(TResult::TKind::NoText, TEnd::Clean);
        return;
    }
    Ask(FTextTargets[FNextText++]);
}

void TXcbTransfer::HandleEvent(const xcb_generic_event_t& event)
{
    if (FEnd != TEnd::Running)
        return;
    if (EventCode(event) == XCB_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (FPhase == TPhase::Incr || notify.requestor != FWindow || notify.selection != FSelection ||
            notify.target != FAsked)
            return;
        Progress();
        OnReply(notify.property);
    } else if (EventCode(event) == XCB_PROPERTY_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (FPhase == TPhase::Incr && notify.window == FWindow && notify.atom == FProperty &&
            notify.state == XCB_PROPERTY_NEW_VALUE)
            OnPiece();
    }
}

void TXcbTransfer::OnReply(xcb_atom_t property)
{
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string data;
    const bool answered = property != XCB_ATOM_NONE && ReadProperty(type, data);
    switch (FPhase) {
    case TPhase::Targets: {
        // An owner that does not list its targets (ICCCM requires it, but old clients skip it) is asked
        // for the two text targets every owner has.
        if (!answered || type == FAtoms.Incr) {
            FTextTargets = {FAtoms.Utf8String, XCB_ATOM_STRING};
            AskNextText();
            return;
        }
        std::vector<xcb_atom_t> offered(data.size() / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), data.data(), offered.size() * sizeof(xcb_atom_t));
        auto lists = [&offered](xcb_atom_t target) {
            return std::find(offered.begin(), offered.end(), target) != offered.end();
        };
        for (const xcb_atom_t target : FAtoms.TextTargets())
            if (lists(target))
                FTextTargets.push_back(target);
        if (!FTextTargets.empty() && lists(FAtoms.PasswordHint)) {
            FPhase = TPhase::Marker;
            Ask(FAtoms.PasswordHint);
            return;
        }
        AskNextText();
        return;
    }
    case TPhase::Marker:
        if (answered && data.substr(0, data.find('\0')) == "secret") {
            Finish(TResult::TKind::DoNotRecord, TEnd::Clean);
            return;
        }
        AskNextText();
        return;
    case TPhase::Text:
        if (answered && type == FAtoms.Incr) {
            // The INCR property holds a lower bound of the size: room for that much at once spares a
            // large clip its copies from one doubling to the next. An owner may lie, so the room asked
            // is bounded; memory not written to is never made resident anyway.
            std::uint32_t announced = 0;
            if (data.size() >= sizeof announced)
                std::memcpy(&announced, data.data(), sizeof announced);
            FData.clear();
            FData.reserve(std::min<std::size_t>(announced, KMostReserved));
            FIncrType = FAsked;
            FPhase = TPhase::Incr;
            // Deleting the INCR property is what starts the owner sending (ICCCM §2.7.2).
            xcb_delete_property(FConnection.Get(), FWindow, FProperty);
            xcb_flush(FConnection.Get());
            return;
        }
        if (answered)
            if (std::optional<std::string> text = DecodeSelectionText(FAtoms, type, std::move(data))) {
                Finish(TResult::TKind::Text, TEnd::Clean, std::move(*text));
                return;
            }
        AskNextText();
        return;
    case TPhase::Incr:
        return;
    }
}

void TXcbTransfer::OnPiece()
{
    xcb_connection_t* c = FConnection.Get();
    // Fetching with delete asks the owner for the next piece.
    const TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, FWindow, FProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, KWholeProperty), nullptr));
    xcb_flush(c);
    if (!reply) {
        Finish(TResult::TKind::NoText, TEnd::Abandoned);
        return;
    }
    Progress();
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    if (length > 0) {
        // Every piece is in the type of the whole (ICCCM §2.7.2).
        FIncrType = reply->type;
        FData.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        return;
    }
    // The closing empty piece. Another target is not asked for: the owner may have changed since the
    // INCR transfer started, and the answer could be the newer owner's.
    std::optional<std::string> text = DecodeSelectionText(FAtoms, FIncrType, std::move(FData));
    if (text)
        Finish(TResult::TKind::Text, TEnd::Clean, std::move(*text));
    else
        Finish(TResult::TKind::NoText, TEnd::Clean);
}

bool TXcbTransfer::ReadProperty(xcb_atom_t& type, std::string& data)
{
    xcb_connection_t* c = FConnection.Get();
    data.clear();
    for (std::uint32_t offset = 0;;) {
        const TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, FWindow, FProperty, XCB_GET_PROPERTY_TYPE_ANY, offset, KChunkLongs), nullptr));
        if (!reply)
            return false;
        if (offset == 0)
            type = reply->type;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
        data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        if (reply->bytes_after == 0 || type == FAtoms.Incr)
            break;
        offset += static_cast<std::uint32_t>(length / 4);
    }
    if (type != FAtoms.Incr)
        xcb_delete_property(c, FWindow, FProperty);
    return true;
}

bool TXcbTransfer::Replace()
{
    if (FEnd != TEnd::Running || FPhase == TPhase::Incr)
        return false;
    Finish(TResult::TKind::NoText, TEnd::Abandoned);
    return true;
}

void TXcbTransfer::OwnerGone()
{
    if (FEnd == TEnd::Running)
        Finish(TResult::TKind::NoText, TEnd::Abandoned);
}

void TXcbTransfer::CheckTime(TClock::time_point now)
{
    if (FEnd == TEnd::Running && now >= Deadline())
        Finish(TResult::TKind::NoText, TEnd::Abandoned);
}

TXcbTransfer::TClock::time_point TXcbTransfer::Deadline() const
{
    return std::min(FLastProgress + FOptions.IdleTimeout, FStart + FOptions.TotalLimit);
}

void TXcbTransfer::Finish(TResult::TKind kind, TEnd end, std::string text)
{
    FEnd = end;
    FResult = {kind, std::move(text)};
    FData = std::string();
}

} // namespace quillbox::qt
