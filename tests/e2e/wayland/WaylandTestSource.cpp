// Another Wayland client that sets the clipboard selection by a script, through
// wlr-data-control-unstable-v1, for the end-to-end run of the Wayland build:
//
//   quillbox_test_wl_source --secret TEXT      a password manager's copy: TEXT, marked
//                                              x-kde-passwordManagerHint=secret; runs until replaced
//   quillbox_test_wl_source --hang             offers text, then never writes nor closes a pipe it is given,
//                                              even once replaced; runs until killed
//   quillbox_test_wl_source --sequence N WORD  copies "WORD 1" ... "WORD N", each only once the previous
//                                              one's text has been written whole to a reader and its pipe
//                                              closed, then waits until the last copy is replaced
//
// Each line on stdout tells what happened: "owner" once the first selection is set, "asked MIME" for
// each request, "served I" when copy I has been written whole, "replaced" when the last copy lost the
// selection. A reader's request is answered at once; the source never waits on anything but its
// connection.

#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <wayland-client.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct TState
{
    wl_seat* Seat = nullptr;
    zwlr_data_control_manager_v1* Manager = nullptr;
    std::string Mode;
    std::string Text;
    bool Served = false;
    bool Cancelled = false;
    std::vector<int> HeldFds; // never closed
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto& state = *static_cast<TState*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && state.Seat == nullptr)
        state.Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        state.Manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener KRegistryListener = {OnGlobal, OnGlobalRemove};

void WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

void OnSend(void* data, zwlr_data_control_source_v1*, const char* mimeType, int32_t fd)
{
    auto& state = *static_cast<TState*>(data);
    std::printf("asked %s\n", mimeType);
    std::fflush(stdout);
    if (state.Mode == "--hang") {
        state.HeldFds.push_back(fd);
        return;
    }
    if (std::strcmp(mimeType, "x-kde-passwordManagerHint") == 0)
        WriteAll(fd, "secret");
    else
        WriteAll(fd, state.Text);
    ::close(fd);
    if (std::strcmp(mimeType, "x-kde-passwordManagerHint") != 0)
        state.Served = true;
}

void OnCancelled(void* data, zwlr_data_control_source_v1*)
{
    static_cast<TState*>(data)->Cancelled = true;
}

const zwlr_data_control_source_v1_listener KSourceListener = {OnSend, OnCancelled};

zwlr_data_control_source_v1* Copy(TState& state, zwlr_data_control_device_v1* device, bool marked)
{
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(state.Manager);
    zwlr_data_control_source_v1_add_listener(source, &KSourceListener, &state);
    for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"})
        zwlr_data_control_source_v1_offer(source, type);
    if (marked)
        zwlr_data_control_source_v1_offer(source, "x-kde-passwordManagerHint");
    state.Served = false;
    state.Cancelled = false;
    zwlr_data_control_device_v1_set_selection(device, source);
    return source;
}

int Usage()
{
    std::fputs("usage: quillbox_test_wl_source --secret TEXT | --hang | --sequence N WORD\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    // A reader that gave up closes its end: that is no reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    TState state;
    state.Mode = argv[1];
    int count = 1;
    std::string word;
    if (state.Mode == "--secret" && argc == 3)
        state.Text = argv[2];
    else if (state.Mode == "--hang" && argc == 2)
        state.Text = "never written";
    else if (state.Mode == "--sequence" && argc == 4)
        count = std::atoi(argv[2]), word = argv[3];
    else
        return Usage();

    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("quillbox_test_wl_source: no Wayland compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &KRegistryListener, &state);
    wl_display_roundtrip(display);
    if (state.Seat == nullptr || state.Manager == nullptr) {
        std::fputs("quillbox_test_wl_source: the compositor offers no seat or no wlr data-control\n", stderr);
        return 1;
    }
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(state.Manager, state.Seat);
    for (int i = 1; i <= count; ++i) {
        if (state.Mode == "--sequence")
            state.Text = word + " " + std::to_string(i);
        zwlr_data_control_source_v1* source = Copy(state, device, state.Mode == "--secret");
        wl_display_roundtrip(display);
        if (i == 1) {
            std::puts("owner");
            std::fflush(stdout);
        }
        const bool last = i == count;
        // The request may have come, and been served, within the round trip above.
        bool told = false;
        const auto tell = [&] {
            if (state.Served && !std::exchange(told, true)) {
                std::printf("served %d\n", i);
                std::fflush(stdout);
            }
        };
        tell();
        while ((last || !state.Served) && !state.Cancelled) {
            if (wl_display_dispatch(display) < 0)
                return 1;
            tell();
        }
        if (state.Cancelled && !state.Served && state.Mode == "--sequence") {
            std::fprintf(stderr, "quillbox_test_wl_source: copy %d was replaced before anyone read it\n", i);
            return 1;
        }
        if (last) {
            std::puts("replaced");
            std::fflush(stdout);
        }
        zwlr_data_control_source_v1_destroy(source);
    }
    // A hung source stays hung after it is replaced: the pipes it was given stay open until it is killed.
    if (state.Mode == "--hang")
        for (;;)
            ::pause();
    zwlr_data_control_device_v1_destroy(device);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
