#pragma once

#include "platform/UniqueHandle.h"
#include "platform/qt/wayland/WaylandOffer.h"

#include <functional>
#include <memory>
#include <string>

struct wl_display;

namespace quillbox::qt {

struct TWaylandDisplayTraits
{
    using Type = wl_display*;
    static constexpr wl_display* Invalid() noexcept { return nullptr; }
    static void Close(wl_display* display) noexcept;
};

using TWaylandDisplay = TUniqueHandle<TWaylandDisplayTraits>;

// A seat's clipboard selection watched through a data-control protocol: ext-data-control-v1 when the
// compositor offers it (https://wayland.app/protocols/ext-data-control-v1), else
// wlr-data-control-unstable-v1 up to version 2 (https://wayland.app/protocols/wlr-data-control-unstable-v1).
// The two differ in names only; which one is bound is hidden here. Needs no surface and no focus.
//
// Invariants. Bound to the first wl_seat announced. The selection held when the device was made is not
// reported; every later selection is reported once, with its offer's full list of mime types, through
// `OnSelection` (null for an emptied selection). Primary-selection offers are destroyed unseen. Used on
// one thread at a time; events are handled inside Dispatch().
class TWaylandDataControl
{
public:
    using TOnSelection = std::function<void(std::unique_ptr<IWaylandOffer> offer)>;

    // Which protocol is bound.
    enum class TProtocol { Ext, Wlr };

    // Null when the display has no seat or offers neither protocol. Makes round trips on `display`.
    static std::unique_ptr<TWaylandDataControl> Create(TWaylandDisplay display, TOnSelection onSelection);
    // Whether the compositor at WAYLAND_DISPLAY offers a seat and either protocol.
    static bool Offered();

    TWaylandDataControl(const TWaylandDataControl&) = delete;
    TWaylandDataControl& operator=(const TWaylandDataControl&) = delete;
    virtual ~TWaylandDataControl() = default;

    // The connection's fd, for polling.
    int Fd() const;
    wl_display* Display() const { return FDisplay.Get(); }
    virtual TProtocol Protocol() const = 0;
    // The protocol's interface name and version, for messages.
    virtual std::string Describe() const = 0;
    // The compositor ended the device (its seat is gone): no selection is reported any more.
    virtual bool Finished() const = 0;

protected:
    explicit TWaylandDataControl(TWaylandDisplay display) : FDisplay(std::move(display)) {}

    // Takes in the selection held when the device was made, which is no change to report, and starts
    // reporting. False when the connection failed.
    virtual bool Settle() = 0;

private:
    TWaylandDisplay FDisplay;
};

} // namespace quillbox::qt
