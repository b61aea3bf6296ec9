#pragma once

#include "platform/qt/wayland/WaylandDataControl.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct wl_display;
struct wl_event_source;
struct wl_resource;

namespace quillbox::qt::test {

// What one selection offers: each mime type with the data its source writes.
using TOfferData = std::vector<std::pair<std::string, std::string>>;

// A Wayland compositor of a test's own, in its process, on a socket pair: it offers a seat and
// ext-data-control-v1, wlr-data-control-unstable-v1 or both, announces selections, and writes each
// offer's data as its source would. It runs on a thread of its own (libwayland-server is not
// thread-safe); the test hands it work through its public methods, which may be called from any thread.
class TTestCompositor
{
public:
    struct TOptions
    {
        bool Seat = true, Ext = false, Wlr = false;
    };

    explicit TTestCompositor(TOptions options);
    TTestCompositor(const TTestCompositor&) = delete;
    TTestCompositor& operator=(const TTestCompositor&) = delete;
    ~TTestCompositor();

    // The client's end of the connection.
    TWaylandDisplay Connect();

    // Sets the selection (or the primary selection) of every device to a new offer; nullopt empties it.
    void Select(std::optional<TOfferData> data, bool primary = false);
    // The mime types asked for, in order, and the offers still alive, as the compositor sees them.
    std::vector<std::string> Asked();
    int LiveOffers();
    // Made before Connect(): the selection every new device is told of first.
    TOfferData Initial = {{"text/plain;charset=utf-8", "held before the watch began"}};

    // Called on the compositor's thread by the protocol's handlers.
    struct TDevice
    {
        wl_resource* Resource;
        void (*Offer)(TTestCompositor&, wl_resource* device, const std::optional<TOfferData>& data, bool primary);
    };
    void AddDevice(TDevice device) { FDevices.push_back(device); }
    void RemoveDevice(wl_resource* resource)
    {
        std::erase_if(FDevices, [resource](const TDevice& d) { return d.Resource == resource; });
    }
    void OnReceive(const TOfferData& data, const char* mimeType, int fd);
    std::mutex Lock;
    int Offers = 0; // guarded by Lock

private:
    void Run();
    void Post(std::function<void()> work);
    static int OnWork(int fd, std::uint32_t mask, void* data);

    wl_display* FDisplay;
    int FClientFd = -1;
    int FWake;
    wl_event_source* FWakeSource = nullptr;
    std::deque<std::function<void()>> FWork; // guarded by Lock
    std::vector<TDevice> FDevices;
    std::vector<std::string> FAsked; // guarded by Lock
    std::vector<std::thread> FWriters;
    std::thread FThread;
};

} // namespace quillbox::qt::test
