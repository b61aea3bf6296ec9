// Clicks where the pointer is and measures how long Quillbox takes to show its menu, for crash-safety.sh:
//   menu_latency TIMEOUT_MS PID
// Presses and releases the first mouse button (XTest) and waits for a popup of process PID to be mapped: a
// top-level override-redirect window whose _NET_WM_PID is PID and whose WM_CLASS names quillbox, not typed as
// a tooltip (Qt 6.4 types its menus _NET_WM_WINDOW_TYPE_NORMAL). Prints "MS CLICKED_AT": the milliseconds from the
// click to the MapNotify, and the click's realtime clock in milliseconds. Exit status 1, and "none CLICKED_AT",
// when no menu is mapped within TIMEOUT_MS.
#define _GNU_SOURCE
#include <poll.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

static double NowMs(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    const xcb_atom_t atom = reply != NULL ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

// True when the property holds `value`: a name among WM_CLASS's strings, or one of a list of 32-bit values.
static bool PropertyHas(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                        const void* value, size_t size)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 256), NULL);
    bool found = false;
    if (reply != NULL) {
        const char* data = xcb_get_property_value(reply);
        const int length = xcb_get_property_value_length(reply);
        for (int at = 0; at + (int)size <= length && !found; at += type == XCB_ATOM_STRING ? 1 : (int)size)
            found =
                memcmp(data + at, value, size) == 0 && (type != XCB_ATOM_STRING || (at == 0 || data[at - 1] == '\0'));
        free(reply);
    }
    return found;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: menu_latency TIMEOUT_MS PID\n", stderr);
        return 2;
    }
    const double timeout = atof(argv[1]);
    const uint32_t pid = (uint32_t)atol(argv[2]);
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fputs("menu_latency: cannot connect to the X server\n", stderr);
        return 2;
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    if (xtest == NULL || !xtest->present) {
        fputs("menu_latency: the X server has no XTEST\n", stderr);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t windowType = Atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t tooltip = Atom(connection, "_NET_WM_WINDOW_TYPE_TOOLTIP");
    const xcb_atom_t windowPid = Atom(connection, "_NET_WM_PID");
    // Top-level windows are children of the root: their MapNotify comes with SubstructureNotify on it.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));

    const double clicked = NowMs(CLOCK_MONOTONIC);
    const long long clickedAt = (long long)NowMs(CLOCK_REALTIME);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);

    struct pollfd wait = {xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t* event = NULL;
        while ((event = xcb_poll_for_event(connection)) != NULL) {
            const double mapped = NowMs(CLOCK_MONOTONIC);
            const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
            const bool isMap = (event->response_type & 0x7f) == XCB_MAP_NOTIFY && map->override_redirect;
            const xcb_window_t window = isMap ? map->window : XCB_WINDOW_NONE;
            free(event);
            // Each name of WM_CLASS ends with a zero byte.
            if (isMap && PropertyHas(connection, window, windowPid, XCB_ATOM_CARDINAL, &pid, sizeof pid) &&
                PropertyHas(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, "quillbox", 9) &&
                !PropertyHas(connection, window, windowType, XCB_ATOM_ATOM, &tooltip, sizeof tooltip)) {
                printf("%.1f %lld\n", mapped - clicked, clickedAt);
                return 0;
            }
        }
        if (xcb_connection_has_error(connection))
            break;
        const double left = clicked + timeout - NowMs(CLOCK_MONOTONIC);
        if (left <= 0)
            break;
        poll(&wait, 1, (int)left + 1);
    }
    printf("none %lld\n", clickedAt);
    return 1;
}
