/*
 * Runs a minimal Wayland server in the test's process over a socket pair, advertising a seat and,
 * by option, the ext and wlr data-control managers, each served by TServerProtocol with a names
 * struct that maps to that protocol's generated interfaces and send functions. A device registers
 * itself with the compositor, is told of Initial at once, and gets fresh offers from Select. All
 * libwayland-server calls run on the compositor's thread: public methods queue closures through
 * Post, which wakes the loop by an eventfd, and OnWork drains the queue and flushes clients. Data
 * a client asks of an offer is written by separate writer threads, joined on destruction.
 */
#include "TestCompositor.h"

#include <ext-data-control-v1-server-protocol.h>
#include <wayland-client.h>
#include <wayland-server.h>
#include <wlr-data-control-unstable-v1-server-protocol.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quillbox::qt::test {

namespace {

// One offer's resource with the data its source writes.
struct TOfferResource
{
    // Compositor is used to keep the live offer count; Data is the offer's own copy, so it still
    // serves the same bytes after a later Select.
    TTestCompositor* Compositor;
    TOfferData Data;
};

// All members are static, so they fit libwayland's C callbacks; the compositor travels as each
// manager and device resource's user data, and as part of each offer's.
template <class TNames>
class TServerProtocol
{
public:
    static void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id)
    {
        wl_resource* manager = wl_resource_create(client, &TNames::Manager(), static_cast<int>(version), id);
        wl_resource_set_implementation(manager, &KManager, data, nullptr);
    }

private:
    // The seat argument is ignored, and every device is treated alike. Registering SendOffer lets
    // Select reach each device through the protocol it came from.
    static void GetDevice(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*)
    {
        auto& compositor = *static_cast<TTestCompositor*>(wl_resource_get_user_data(manager));
        wl_resource* device = wl_resource_create(client, &TNames::Device(), wl_resource_get_version(manager), id);
        wl_resource_set_implementation(device, &KDevice, &compositor, [](wl_resource* r) {
            static_cast<TTestCompositor*>(wl_resource_get_user_data(r))->RemoveDevice(r);
        });
        compositor.AddDevice({device, &SendOffer});
        // A new device is told of Initial at once, as its regular (non-primary) selection.
        SendOffer(compositor, device, compositor.Initial, false);
    }

    // With data, creates a server-side offer (id 0), counts it, announces it and its mime types,
    // then names it as the selection; with nullopt the selection event carries a null offer, which
    // empties it. The count drops when the offer resource is destroyed.
    static void SendOffer(TTestCompositor& compositor, wl_resource* device, const std::optional<TOfferData>& data,
                          bool primary)
    {
        wl_resource* offer = nullptr;
        if (data) {
            offer = wl_resource_create(wl_resource_get_client(device), &TNames::Offer(), 1, 0);
            wl_resource_set_implementation(offer, &KOffer, new TOfferResource{&compositor, *data}, [](wl_resource* r) {
                auto* resource = static_cast<TOfferResource*>(wl_resource_get_user_data(r));
                const std::lock_guard lock(resource->Compositor->Lock);
                --resource->Compositor->Offers;
                delete resource;
            });
            {
                const std::lock_guard lock(compositor.Lock);
                // Offers is read from the test's thread by LiveOffers, hence the lock.
                ++compositor.Offers;
            }
            TNames::SendDataOffer(device, offer);
            for (const auto& [type, bytes] : *data)
                TNames::SendMimeType(offer, type.c_str());
        }
        // The selection must come after the data_offer and mime type events that describe the
        // offer it names.
        primary ? TNames::SendPrimarySelection(device, offer) : TNames::SendSelection(device, offer);
    }

    // The pipe fd passes to OnReceive, whose writer closes it.
    static void Receive(wl_client*, wl_resource* offer, const char* mimeType, std::int32_t fd)
    {
        auto* resource = static_cast<TOfferResource*>(wl_resource_get_user_data(offer));
        resource->Compositor->OnReceive(resource->Data, mimeType, fd);
    }
    static void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    // Clients cannot change the selection: set_selection and set_primary_selection do nothing, and
    // CreateSource creates no resource.
    static void SetSelection(wl_client*, wl_resource*, wl_resource*) {}
    static void CreateSource(wl_client*, wl_resource*, std::uint32_t) {}

    // Initializers must follow the generated structs' member order: for the device, set_selection,
    // destroy, set_primary_selection.
    static constexpr typename TNames::TManagerImpl KManager = {CreateSource, GetDevice, Destroy};
    static constexpr typename TNames::TDeviceImpl KDevice = {SetSelection, Destroy, SetSelection};
    static constexpr typename TNames::TOfferImpl KOffer = {Receive, Destroy};
};

struct TExtServerNames
{
    using TManagerImpl = struct ext_data_control_manager_v1_interface;
    using TDeviceImpl = struct ext_data_control_device_v1_interface;
    using TOfferImpl = struct ext_data_control_offer_v1_interface;
    static const wl_interface& Manager() { return ext_data_control_manager_v1_interface; }
    static const wl_interface& Device() { return ext_data_control_device_v1_interface; }
    static const wl_interface& Offer() { return ext_data_control_offer_v1_interface; }
    static void SendDataOffer(wl_resource* d, wl_resource* o) { ext_data_control_device_v1_send_data_offer(d, o); }
    static void SendMimeType(wl_resource* o, const char* type) { ext_data_control_offer_v1_send_offer(o, type); }
    static void SendSelection(wl_resource* d, wl_resource* o) { ext_data_control_device_v1_send_selection(d, o); }
    static void SendPrimarySelection(wl_resource* d, wl_resource* o)
    {
        ext_data_control_device_v1_send_primary_selection(d, o);
    }
};

struct TWlrServerNames
{
    using TManagerImpl = struct zwlr_data_control_manager_v1_interface;
    using TDeviceImpl = struct zwlr_data_control_device_v1_interface;
    using TOfferImpl = struct zwlr_data_control_offer_v1_interface;
    static const wl_interface& Manager() { return zwlr_data_control_manager_v1_interface; }
    static const wl_interface& Device() { return zwlr_data_control_device_v1_interface; }
    static const wl_interface& Offer() { return zwlr_data_control_offer_v1_interface; }
    static void SendDataOffer(wl_resource* d, wl_resource* o) { zwlr_data_control_device_v1_send_data_offer(d, o); }
    static void SendMimeType(wl_resource* o, const char* type) { zwlr_data_control_offer_v1_send_offer(o, type); }
    static void SendSelection(wl_resource* d, wl_resource* o) { zwlr_data_control_device_v1_send_selection(d, o); }
    static void SendPrimarySelection(wl_resource* d, wl_resource* o)
    {
        zwlr_data_control_device_v1_send_primary_selection(d, o);
    }
};

} // namespace

// One end of the socket pair is this server's client; the other is kept for Connect. Throws
// std::system_error when the pair cannot be made.
TTestCompositor::TTestCompositor(TOptions options)
    : FDisplay(wl_display_create()), FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    FClientFd = fds[1];
    wl_client_create(FDisplay, fds[0]);
    // The seat resource has no implementation; it only gives the client a seat to name in
    // get_data_device.
    if (options.Seat)
        wl_global_create(FDisplay, &wl_seat_interface, 1, this,
                         [](wl_client* client, void*, std::uint32_t, std::uint32_t id) {
                             wl_resource_create(client, &wl_seat_interface, 1, id);
                         });
    if (options.Ext)
        wl_global_create(FDisplay, &ext_data_control_manager_v1_interface, 1, this,
                         &TServerProtocol<TExtServerNames>::Bind);
    if (options.Wlr)
        wl_global_create(FDisplay, &zwlr_data_control_manager_v1_interface, 2, this,
                         &TServerProtocol<TWlrServerNames>::Bind);
    // A readable eventfd makes the loop run OnWork; the thread starts last, once every global and
    // the wake source exist.
    FWakeSource = wl_event_loop_add_fd(wl_display_get_event_loop(FDisplay), FWake, WL_EVENT_READABLE, &OnWork, this);
    FThread = std::thread([this] { Run(); });
}

TTestCompositor::~TTestCompositor()
{
    // Termination is posted so that it happens on the compositor's thread; only after the join
    // does this thread touch the display, and writers finish before clients are destroyed.
    Post([this] { wl_display_terminate(FDisplay); });
    FThread.join();
    for (std::thread& writer : FWriters)
        writer.join();
    wl_event_source_remove(FWakeSource);
    wl_display_destroy_clients(FDisplay);
    wl_display_destroy(FDisplay);
    ::close(FWake);
}

TWaylandDisplay TTestCompositor::Connect()
{
    // The client display takes over FClientFd.
    return TWaylandDisplay(wl_display_connect_to_fd(FClientFd));
}

void TTestCompositor::Run()
{
    wl_display_run(FDisplay);
}

// The eventfd adds up writes, so several posts before the loop wakes cost one wake-up, and OnWork
// drains them all.
void TTestCompositor::Post(std::function<void()> work)
{
    {
        const std::lock_guard lock(Lock);
        FWork.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof one);
}

// Reading resets the eventfd's count. Each closure runs with Lock released, because closures take
// Lock themselves (SendOffer does) or may Post again; the flush sends their events at once instead
// of waiting for the next pass.
int TTestCompositor::OnWork(int fd, std::uint32_t, void* data)
{
    auto& self = *static_cast<TTestCompositor*>(data);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard lock(self.Lock);
            if (self.FWork.empty())
                break;
            work = std::move(self.FWork.front());
            self.FWork.pop_front();
        }
        work();
    }
    wl_display_flush_clients(self.FDisplay);
    return 0;
}

void TTestCompositor::Select(std::optional<TOfferData> data, bool primary)
{
    // The data is moved into the closure, so the caller's copy may go at once; devices whose
    // clients have gone were already removed by their destructors.
    Post([this, data = std::move(data), primary] {
        for (const TDevice& device : FDevices)
            device.Offer(*this, device.Resource, data, primary);
    });
}

// Runs on the compositor's thread from Receive. The last entry matching the type wins; an unknown
// type yields no bytes, so the writer closes the fd at once and the reader sees end of file.
void TTestCompositor::OnReceive(const TOfferData& data, const char* mimeType, int fd)
{
    {
        const std::lock_guard lock(Lock);
        FAsked.emplace_back(mimeType);
    }
    std::string bytes;
    for (const auto& [type, value] : data)
        if (type == mimeType)
            bytes = value;
    // The source writes on a thread of its own, as another program would, whatever the size.
    FWriters.emplace_back([fd, bytes = std::move(bytes)] {
        // Loops over partial writes; stops on an error or a zero-byte write, then closes the fd
        // either way.
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
}

std::vector<std::string> TTestCompositor::Asked()
{
    const std::lock_guard lock(Lock);
    // Returns a copy taken under the lock, so the caller never reads FAsked while the compositor
    // appends to it.
    return FAsked;
}

int TTestCompositor::LiveOffers()
{
    const std::lock_guard lock(Lock);
    return Offers;
}

} // namespace quillbox::qt::test
