// The Wayland clipboard as the capture sees it, through each data-control protocol the program speaks:
// a compositor of the test's own (libwayland-server, in this process, on a socket pair) offers
// ext-data-control-v1, wlr-data-control-unstable-v1 or both, announces selections, and writes each
// offer's data as its source would. The same client code runs against both protocols; sway, which the
// end-to-end suite runs, offers only the wlr one.

#include "platform/qt/WaylandClipboard.h"

#include <ext-data-control-v1-server-protocol.h>
#include <wayland-client.h>
#include <wayland-server.h>
#include <wlr-data-control-unstable-v1-server-protocol.h>

#include <QTest>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using quillbox::qt::TWaylandClipboard;
using quillbox::qt::TWaylandDisplay;

namespace {

// What one selection offers: each mime type with the data its source writes.
using TOfferData = std::vector<std::pair<std::string, std::string>>;

template <class TNames>
class TServerProtocol;

// The server side of a data-control protocol, by its names. The test compositor runs on one thread
// (libwayland-server is not thread-safe); the test hands it work through Post().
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
    TWaylandDisplay Connect() { return TWaylandDisplay(wl_display_connect_to_fd(FClientFd)); }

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

// One offer's resource with the data its source writes.
struct TOfferResource
{
    TTestCompositor* Compositor;
    TOfferData Data;
};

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
    static void GetDevice(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*)
    {
        auto& compositor = *static_cast<TTestCompositor*>(wl_resource_get_user_data(manager));
        wl_resource* device = wl_resource_create(client, &TNames::Device(), wl_resource_get_version(manager), id);
        wl_resource_set_implementation(device, &KDevice, &compositor, [](wl_resource* r) {
            static_cast<TTestCompositor*>(wl_resource_get_user_data(r))->RemoveDevice(r);
        });
        compositor.AddDevice({device, &SendOffer});
        SendOffer(compositor, device, compositor.Initial, false);
    }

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
                ++compositor.Offers;
            }
            TNames::SendDataOffer(device, offer);
            for (const auto& [type, bytes] : *data)
                TNames::SendMimeType(offer, type.c_str());
        }
        primary ? TNames::SendPrimarySelection(device, offer) : TNames::SendSelection(device, offer);
    }

    static void Receive(wl_client*, wl_resource* offer, const char* mimeType, std::int32_t fd)
    {
        auto* resource = static_cast<TOfferResource*>(wl_resource_get_user_data(offer));
        resource->Compositor->OnReceive(resource->Data, mimeType, fd);
    }
    static void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    static void SetSelection(wl_client*, wl_resource*, wl_resource*) {}
    static void CreateSource(wl_client*, wl_resource*, std::uint32_t) {}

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

TTestCompositor::TTestCompositor(TOptions options)
    : FDisplay(wl_display_create()), FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        qFatal("socketpair");
    FClientFd = fds[1];
    wl_client_create(FDisplay, fds[0]);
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
    FWakeSource = wl_event_loop_add_fd(wl_display_get_event_loop(FDisplay), FWake, WL_EVENT_READABLE, &OnWork, this);
    FThread = std::thread([this] { Run(); });
}

TTestCompositor::~TTestCompositor()
{
    Post([this] { wl_display_terminate(FDisplay); });
    FThread.join();
    for (std::thread& writer : FWriters)
        writer.join();
    wl_event_source_remove(FWakeSource);
    wl_display_destroy_clients(FDisplay);
    wl_display_destroy(FDisplay);
    ::close(FWake);
}

void TTestCompositor::Run()
{
    wl_display_run(FDisplay);
}

void TTestCompositor::Post(std::function<void()> work)
{
    {
        const std::lock_guard lock(Lock);
        FWork.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof one);
}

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
    Post([this, data = std::move(data), primary] {
        for (const TDevice& device : FDevices)
            device.Offer(*this, device.Resource, data, primary);
    });
}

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
    return FAsked;
}

int TTestCompositor::LiveOffers()
{
    const std::lock_guard lock(Lock);
    return Offers;
}

// What the capture saw in one call of `changed`.
struct TDelivery
{
    bool HasText = false;
    bool DoNotRecord = false;
    std::string Text;
    bool operator==(const TDelivery&) const = default;
};

constexpr int KNotStuckMs = 120000;

} // namespace

Q_DECLARE_METATYPE(TTestCompositor::TOptions)

class TWaylandDataControlTest : public QObject
{
    Q_OBJECT

private slots:
    // A source writing into a pipe the watcher has closed must not end the test.
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    void BindsTheProtocolOffered_data()
    {
        QTest::addColumn<TTestCompositor::TOptions>("options");
        QTest::addColumn<QString>("bound");
        QTest::newRow("ext only") << TTestCompositor::TOptions{true, true, false}
                                  << "ext_data_control_manager_v1 version 1";
        QTest::newRow("wlr only") << TTestCompositor::TOptions{true, false, true}
                                  << "zwlr_data_control_manager_v1 version 2";
        QTest::newRow("both: ext first") << TTestCompositor::TOptions{true, true, true}
                                         << "ext_data_control_manager_v1 version 1";
        QTest::newRow("neither") << TTestCompositor::TOptions{true, false, false} << "";
        QTest::newRow("no seat") << TTestCompositor::TOptions{false, true, true} << "";
    }
    // The ext protocol is preferred; without a seat or either protocol there is no watch.
    void BindsTheProtocolOffered()
    {
        QFETCH(TTestCompositor::TOptions, options);
        QFETCH(QString, bound);
        TTestCompositor compositor(options);
        const auto clipboard = TWaylandClipboard::Create(
            compositor.Connect(), [] {}, [](const std::string&) { return false; });
        QCOMPARE(clipboard ? QString::fromStdString(clipboard->Describe()) : QString(), bound);
    }

    void DeliversEachSelectionOnceInOrder_data()
    {
        QTest::addColumn<TTestCompositor::TOptions>("options");
        QTest::newRow("ext") << TTestCompositor::TOptions{true, true, false};
        QTest::newRow("wlr") << TTestCompositor::TOptions{true, false, true};
    }
    // The selection held when the watch begins is not reported; each later one is, once, in order: its
    // best text type byte for byte, no text for a picture, do-not-record (its text never asked for) for
    // a password manager's; an emptied selection and primary selections report nothing; every offer is
    // destroyed once it has been read.
    void DeliversEachSelectionOnceInOrder()
    {
        QFETCH(TTestCompositor::TOptions, options);
        const std::string large(3 * 1024 * 1024 + 7, 'x');
        const struct
        {
            std::optional<TOfferData> Data;
            bool Primary;
            std::optional<TDelivery> Expected;
        } cases[] = {
            {TOfferData{{"text/plain", "plain"}, {"text/plain;charset=utf-8", "日本語\r\n"}}, false,
             TDelivery{true, false, "日本語\r\n"}},
            {TOfferData{{"text/plain;charset=utf-8", "primary"}}, true, std::nullopt},
            {TOfferData{{"image/png", "\x89PNG"}}, false, TDelivery{false, false, ""}},
            {TOfferData{{"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}}, false,
             TDelivery{true, true, ""}},
            {std::nullopt, false, std::nullopt},
            {TOfferData{{"STRING", "caf\xe9"}}, false, TDelivery{true, false, "caf\xc3\xa9"}},
            {TOfferData{{"UTF8_STRING", large}}, false, TDelivery{true, false, large}},
            {TOfferData{{"text/plain;charset=utf-8", "last"}}, false, TDelivery{true, false, "last"}},
        };
        std::vector<TDelivery> expected;
        for (const auto& c : cases)
            if (c.Expected)
                expected.push_back(*c.Expected);

        TTestCompositor compositor(options);
        std::vector<TDelivery> deliveries;
        TWaylandClipboard* current = nullptr;
        const auto clipboard = TWaylandClipboard::Create(
            compositor.Connect(),
            [&] {
                TDelivery delivery{current->HasText(), current->DoNotRecord(), ""};
                if (delivery.HasText && !delivery.DoNotRecord)
                    delivery.Text = current->GetText();
                deliveries.push_back(delivery);
            },
            [](const std::string&) { return false; });
        QVERIFY(clipboard);
        current = clipboard.get();
        for (const auto& c : cases)
            compositor.Select(c.Data, c.Primary);
        // Every source is asked while this thread runs no event loop, as a GUI thread busy elsewhere:
        // the marker, and one text type of each of the four copies with text.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(KNotStuckMs);
        while (compositor.Asked().size() < 5 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCOMPARE(compositor.Asked().size(), 5u);
        QVERIFY(deliveries.empty());
        QVERIFY(QTest::qWaitFor([&] { return deliveries.size() >= expected.size(); }, KNotStuckMs));
        QCOMPARE(deliveries.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(deliveries[i].HasText, expected[i].HasText);
            QCOMPARE(deliveries[i].DoNotRecord, expected[i].DoNotRecord);
            QVERIFY2(deliveries[i].Text == expected[i].Text, qPrintable(QString("delivery %1: %2 bytes, expected %3")
                                                                            .arg(i)
                                                                            .arg(deliveries[i].Text.size())
                                                                            .arg(expected[i].Text.size())));
        }
        // The marker was read, and the marked copy's text never asked for: only the two other copies
        // offering that type were.
        const std::vector<std::string> asked = compositor.Asked();
        QCOMPARE(std::count(asked.begin(), asked.end(), "x-kde-passwordManagerHint"), 1);
        QCOMPARE(std::count(asked.begin(), asked.end(), "text/plain;charset=utf-8"), 2);
        // The held selection's and the primary one's offers are destroyed unread, every other once read.
        QVERIFY(QTest::qWaitFor([&] { return compositor.LiveOffers() == 0; }, KNotStuckMs));
    }
};

QTEST_GUILESS_MAIN(TWaylandDataControlTest)
#include "WaylandDataControl_test.moc"
