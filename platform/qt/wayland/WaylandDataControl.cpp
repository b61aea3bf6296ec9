#include "platform/qt/wayland/WaylandDataControl.h"

#include <ext-data-control-v1-client-protocol.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace quillbox::qt {

void TWaylandDisplayTraits::Close(wl_display* display) noexcept
{
    wl_display_disconnect(display);
}

int TWaylandDataControl::Fd() const
{
    return wl_display_get_fd(FDisplay.Get());
}

namespace {

// The names of ext-data-control-v1. Each protocol's messages have the same arguments and opcodes.
struct TExtNames
{
    using TManager = ext_data_control_manager_v1;
    using TDevice = ext_data_control_device_v1;
    using TOffer = ext_data_control_offer_v1;
    using TDeviceListener = ext_data_control_device_v1_listener;
    using TOfferListener = ext_data_control_offer_v1_listener;
    static constexpr TWaylandDataControl::TProtocol Protocol = TWaylandDataControl::TProtocol::Ext;
    static constexpr std::uint32_t MaxVersion = 1;
    static const wl_interface& Manager() { return ext_data_control_manager_v1_interface; }
    static TDevice* GetDevice(TManager* m, wl_seat* seat)
    {
        return ext_data_control_manager_v1_get_data_device(m, seat);
    }
    static void DestroyManager(TManager* m) { ext_data_control_manager_v1_destroy(m); }
    static void Listen(TDevice* d, const TDeviceListener* l, void* data)
    {
        ext_data_control_device_v1_add_listener(d, l, data);
    }
    static void DestroyDevice(TDevice* d) { ext_data_control_device_v1_destroy(d); }
    static void Listen(TOffer* o, const TOfferListener* l, void* data)
    {
        ext_data_control_offer_v1_add_listener(o, l, data);
    }
    static void Receive(TOffer* o, const char* mimeType, int fd) { ext_data_control_offer_v1_receive(o, mimeType, fd); }
    static void DestroyOffer(TOffer* o) { ext_data_control_offer_v1_destroy(o); }
};

// The names of wlr-data-control-unstable-v1. Version 2 adds the primary selection, whose offers must
// then be destroyed like any other.
struct TWlrNames
{
    using TManager = zwlr_data_control_manager_v1;
    using TDevice = zwlr_data_control_device_v1;
    using TOffer = zwlr_data_control_offer_v1;
    using TDeviceListener = zwlr_data_control_device_v1_listener;
    using TOfferListener = zwlr_data_control_offer_v1_listener;
    static constexpr TWaylandDataControl::TProtocol Protocol = TWaylandDataControl::TProtocol::Wlr;
    static constexpr std::uint32_t MaxVersion = 2;
    static const wl_interface& Manager() { return zwlr_data_control_manager_v1_interface; }
    static TDevice* GetDevice(TManager* m, wl_seat* seat)
    {
        return zwlr_data_control_manager_v1_get_data_device(m, seat);
    }
    static void DestroyManager(TManager* m) { zwlr_data_control_manager_v1_destroy(m); }
    static void Listen(TDevice* d, const TDeviceListener* l, void* data)
    {
        zwlr_data_control_device_v1_add_listener(d, l, data);
    }
    static void DestroyDevice(TDevice* d) { zwlr_data_control_device_v1_destroy(d); }
    static void Listen(TOffer* o, const TOfferListener* l, void* data)
    {
        zwlr_data_control_offer_v1_add_listener(o, l, data);
    }
    static void Receive(TOffer* o, const char* mimeType, int fd)
    {
        zwlr_data_control_offer_v1_receive(o, mimeType, fd);
    }
    static void DestroyOffer(TOffer* o) { zwlr_data_control_offer_v1_destroy(o); }
};

// The globals a data-control client needs, as the registry announced them.
struct TGlobals
{
    std::uint32_t Seat = 0;
    std::uint32_t Ext = 0, ExtVersion = 0;
    std::uint32_t Wlr = 0, WlrVersion = 0;

    static void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version)
    {
        auto& globals = *static_cast<TGlobals*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals.Seat == 0) {
            globals.Seat = name;
        } else if (std::strcmp(interface, TExtNames::Manager().name) == 0) {
            globals.Ext = name;
            globals.ExtVersion = version;
        } else if (std::strcmp(interface, TWlrNames::Manager().name) == 0) {
            globals.Wlr = name;
            globals.WlrVersion = version;
        }
    }
    static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener KListener = {OnGlobal, OnGlobalRemove};

    bool Usable() const { return Seat != 0 && (Ext != 0 || Wlr != 0); }
};

struct TRegistryTraits
{
    using Type = wl_registry*;
    static constexpr wl_registry* Invalid() noexcept { return nullptr; }
    static void Close(wl_registry* registry) noexcept { wl_registry_destroy(registry); }
};

// Reads the globals of `display`; the registry is kept for binding them.
TUniqueHandle<TRegistryTraits> ReadGlobals(wl_display* display, TGlobals& globals)
{
    TUniqueHandle<TRegistryTraits> registry(wl_display_get_registry(display));
    wl_registry_add_listener(registry.Get(), &TGlobals::KListener, &globals);
    if (wl_display_roundtrip(display) < 0)
        globals = {};
    return registry;
}

template <class TNames>
class TOfferBinding final : public IWaylandOffer
{
public:
    explicit TOfferBinding(typename TNames::TOffer* proxy) : FProxy(proxy) { TNames::Listen(FProxy, &KListener, this); }
    TOfferBinding(const TOfferBinding&) = delete;
    TOfferBinding& operator=(const TOfferBinding&) = delete;
    TOfferBinding(TOfferBinding&&) = delete;
    TOfferBinding& operator=(TOfferBinding&&) = delete;
    ~TOfferBinding() override { TNames::DestroyOffer(FProxy); }

    const std::vector<std::string>& MimeTypes() const override { return FMimeTypes; }
    void Receive(const std::string& mimeType, int fd) override { TNames::Receive(FProxy, mimeType.c_str(), fd); }

private:
    static void OnOffer(void* data, typename TNames::TOffer*, const char* mimeType)
    {
        static_cast<TOfferBinding*>(data)->FMimeTypes.emplace_back(mimeType);
    }
    static constexpr typename TNames::TOfferListener KListener = {OnOffer};

    typename TNames::TOffer* FProxy;
    std::vector<std::string> FMimeTypes;
};

template <class TNames>
class TDataControlBinding final : public TWaylandDataControl
{
public:
    using TOffer = typename TNames::TOffer;

    TDataControlBinding(TWaylandDisplay display, wl_registry* registry, const TGlobals& globals,
                        TOnSelection onSelection)
        : TWaylandDataControl(std::move(display)), FOnSelection(std::move(onSelection))
    {
        const bool ext = TNames::Protocol == TProtocol::Ext;
        FVersion = std::min(ext ? globals.ExtVersion : globals.WlrVersion, TNames::MaxVersion);
        FSeat = static_cast<wl_seat*>(wl_registry_bind(registry, globals.Seat, &wl_seat_interface, 1));
        FManager = static_cast<typename TNames::TManager*>(
            wl_registry_bind(registry, ext ? globals.Ext : globals.Wlr, &TNames::Manager(), FVersion));
        FDevice = TNames::GetDevice(FManager, FSeat);
        TNames::Listen(FDevice, &KListener, this);
    }
    TDataControlBinding(const TDataControlBinding&) = delete;
    TDataControlBinding& operator=(const TDataControlBinding&) = delete;
    TDataControlBinding(TDataControlBinding&&) = delete;
    TDataControlBinding& operator=(TDataControlBinding&&) = delete;
    ~TDataControlBinding() override
    {
        FPending.clear();
        TNames::DestroyDevice(FDevice);
        TNames::DestroyManager(FManager);
        wl_seat_destroy(FSeat);
    }

    bool Settle() override
    {
        const bool ok = wl_display_roundtrip(Display()) >= 0;
        FSettled = true;
        return ok;
    }

    TProtocol Protocol() const override { return TNames::Protocol; }
    std::string Describe() const override
    {
        return std::string(TNames::Manager().name) + " version " + std::to_string(FVersion);
    }
    bool Finished() const override { return FFinished; }

private:
    std::unique_ptr<TOfferBinding<TNames>> Take(TOffer* offer)
    {
        const auto it = FPending.find(offer);
        if (it == FPending.end())
            return nullptr;
        auto binding = std::move(it->second);
        FPending.erase(it);
        return binding;
    }

    static void OnDataOffer(void* data, typename TNames::TDevice*, TOffer* offer)
    {
        auto& self = *static_cast<TDataControlBinding*>(data);
        self.FPending[offer] = std::make_unique<TOfferBinding<TNames>>(offer);
    }
    static void OnSelection(void* data, typename TNames::TDevice*, TOffer* offer)
    {
        auto& self = *static_cast<TDataControlBinding*>(data);
        std::unique_ptr<TOfferBinding<TNames>> binding = offer != nullptr ? self.Take(offer) : nullptr;
        if (self.FSettled && self.FOnSelection)
            self.FOnSelection(std::move(binding));
    }
    static void OnFinished(void* data, typename TNames::TDevice*)
    {
        auto& self = *static_cast<TDataControlBinding*>(data);
        self.FFinished = true;
        self.FPending.clear();
    }
    static void OnPrimarySelection(void* data, typename TNames::TDevice*, TOffer* offer)
    {
        if (offer != nullptr)
            static_cast<TDataControlBinding*>(data)->Take(offer);
    }
    static constexpr
        typename TNames::TDeviceListener KListener = {OnDataOffer, OnSelection, OnFinished, OnPrimarySelection};

    TOnSelection FOnSelection;
    std::uint32_t FVersion = 1;
    wl_seat* FSeat = nullptr;
    typename TNames::TManager* FManager = nullptr;
    typename TNames::TDevice* FDevice = nullptr;
    // Offers announced and not yet used by a selection event.
    std::map<TOffer*, std::unique_ptr<TOfferBinding<TNames>>> FPending;
    bool FSettled = false;
    bool FFinished = false;
};

} // namespace

std::unique_ptr<TWaylandDataControl> TWaylandDataControl::Create(TWaylandDisplay display, TOnSelection onSelection)
{
    if (!display.Get())
        return nullptr;
    std::unique_ptr<TWaylandDataControl> binding;
    {
        TGlobals globals;
        // Goes before the display, which the binding now owns.
        const auto registry = ReadGlobals(display.Get(), globals);
        if (!globals.Usable())
            return nullptr;
        if (globals.Ext != 0)
            binding = std::make_unique<TDataControlBinding<TExtNames>>(std::move(display), registry.Get(), globals,
                                                                       std::move(onSelection));
        else
            binding = std::make_unique<TDataControlBinding<TWlrNames>>(std::move(display), registry.Get(), globals,
                                                                       std::move(onSelection));
    }
    if (!binding->Settle())
        return nullptr;
    return binding;
}

bool TWaylandDataControl::Offered()
{
    const TWaylandDisplay display(wl_display_connect(nullptr));
    if (!display.Get())
        return false;
    TGlobals globals;
    const auto registry = ReadGlobals(display.Get(), globals);
    return globals.Usable();
}

} // namespace quillbox::qt
