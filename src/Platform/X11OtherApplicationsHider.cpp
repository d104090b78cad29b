/*
 * Minimises other programs' windows through the window manager and later restores those same
 * windows. hideOthers() walks the root window's client list, requests the minimising of each
 * window that qualifies and notes it in hidden_; showAll() empties that list and maps what it
 * held. Both only send requests, so the returned count says how many windows were asked, not how
 * many obeyed.
 */
#include "Platform/X11OtherApplicationsHider.h"
#include "Platform/XcbSupport.h"

#include <QGuiApplication>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kIconicState = 3;

bool contains(const std::vector<uint32_t>& values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

int X11OtherApplicationsHider::hideOthers()
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return 0;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = xcbInternAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = xcbInternAtom(c, "_NET_WM_PID");
    const xcb_atom_t windowType = xcbInternAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normalType = xcbInternAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t dialogType = xcbInternAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_atom_t state = xcbInternAtom(c, "_NET_WM_STATE");
    const xcb_atom_t hiddenState = xcbInternAtom(c, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t changeState = xcbInternAtom(c, "WM_CHANGE_STATE");
    const uint32_t ownPid = uint32_t(::getpid());
    QSet<uint32_t> own;
    // winId() would create a native window for a QWindow that has none, so the handle is tested
    // first.
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle())
            own.insert(uint32_t(window->winId()));

    hidden_.clear();
    for (uint32_t window : xcbCardinalList(c, root, clientList, XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> pid = xcbCardinalList(c, window, pidAtom, XCB_ATOM_CARDINAL);
        // A client need not publish its process id; the window ids catch ours without it.
        if (own.contains(window) || (!pid.empty() && pid.front() == ownPid))
            continue;
        // Panels, docks and desktops stay; so do windows already minimised.
        const std::vector<uint32_t> types = xcbCardinalList(c, window, windowType, XCB_ATOM_ATOM);
        // A window that states no type counts as ordinary; otherwise its first, preferred type
        // decides.
        if (!types.empty() && types.front() != normalType && types.front() != dialogType)
            continue;
        if (contains(xcbCardinalList(c, window, state, XCB_ATOM_ATOM), hiddenState))
            continue;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = changeState;
        event.data.data32[0] = kIconicState;
        // Sent to the root with these masks because that is where the window manager listens for
        // such requests.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        hidden_ << window;
    }
    xcb_flush(c);
    return int(hidden_.size());
}

void X11OtherApplicationsHider::showAll()
{
    xcb_connection_t* c = qtXcbConnection();
    // Taking the list out first leaves a second call nothing to map.
    const QList<uint32_t> windows = std::exchange(hidden_, {});
    if (!c)
        return;
    // Mapping an iconic client asks the window manager to restore it; a
    // window that closed meanwhile only earns an error the connection ignores.
    for (uint32_t window : windows)
        xcb_map_window(c, window);
    xcb_flush(c);
}
