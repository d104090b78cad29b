/*
 * Carries out workspace and taskbar wishes through EWMH, with client messages to the root window
 * for windows already shown. A workspace wish for a window not yet shown waits in pending_ until
 * eventFilter() sees the window exposed and passes it to request(). followWorkspaces() works out
 * the leader's state, from its pending wish or from the server, and goes through
 * setOnAllWorkspaces() for the follower. Taskbar and pager states do not wait: for a hidden window
 * they are written straight into its property.
 */
#include "Platform/WorkspacePresence.h"

#include "Platform/PlatformServices.h"
#include "Platform/XcbSupport.h"

#include <QEvent>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Waits for the server's reply. The length 1 counts 32-bit units, so one value is fetched; a
// property that is not set replies with format 0 and yields the fallback.
std::uint32_t cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, std::uint32_t fallback)
{
    std::unique_ptr<xcb_get_property_reply_t, XcbFree> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return fallback;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// Takes at most five values, the room there is in data32; those left out stay zero. The message is
// only queued, so the caller flushes afterwards.
void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<std::uint32_t> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (std::uint32_t value : data)
        event.data.data32[i++] = value;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace

WorkspacePresence& WorkspacePresence::shared()
{
    return PlatformServices::shared().workspacePresence();
}

void X11WorkspacePresence::setOnAllWorkspaces(QWindow* window, bool onAll)
{
    if (!window)
        return;
    if (window->isVisible() && window->handle()) {
        // Drops an older wish, which would otherwise override this newer request at the next
        // expose event.
        pending_.remove(window);
        request(window, onAll);
        return;
    }
    // The filter and the destroyed handler come with the first wish; a repeated call before
    // showing only replaces the value. The handler uses the pointer as a key and never
    // dereferences it.
    if (!pending_.contains(window)) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this, window] { pending_.remove(window); });
    }
    pending_.insert(window, onAll);
}

void X11WorkspacePresence::followWorkspaces(QWindow* follower, QWindow* leader)
{
    if (!follower || !leader)
        return;
    // A leader still waiting to be shown has asked the window manager for nothing yet, so its wish
    // is the answer.
    if (const auto wish = pending_.find(leader); wish != pending_.end()) {
        setOnAllWorkspaces(follower, *wish);
        return;
    }
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // winId() would create a platform window for a leader without one, so that case ends here.
    if (!x11 || !x11->connection() || !leader->handle())
        return;
    xcb_connection_t* c = x11->connection();
    constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
    // A leader without the property counts as being on desktop 0, which leaves the follower on the
    // current workspace.
    const std::uint32_t desktop = cardinal(c, xcb_window_t(leader->winId()), xcbInternAtom(c, "_NET_WM_DESKTOP"), 0);
    setOnAllWorkspaces(follower, desktop == allDesktops);
}

bool X11WorkspacePresence::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose) {
        auto* window = static_cast<QWindow*>(watched);
        // Expose events also arrive when a window stops being exposed, so the wish waits until
        // isExposed() is true.
        if (const auto wish = pending_.find(window); wish != pending_.end() && window->isExposed()) {
            // Copied first, because erasing the entry invalidates `wish`.
            const bool onAll = *wish;
            pending_.erase(wish);
            window->removeEventFilter(this);
            request(window, onAll);
        }
    }
    return false;
}

void X11WorkspacePresence::request(QWindow* window, bool onAll)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
    // Leaving all workspaces means landing on the one in view, or on desktop 0 when the root
    // window does not name it.
    const std::uint32_t desktop = onAll ? allDesktops : cardinal(c, root, xcbInternAtom(c, "_NET_CURRENT_DESKTOP"), 0);
    // Source indication 2: a direct request, as a pager makes it.
    sendToRoot(c, root, id, xcbInternAtom(c, "_NET_WM_DESKTOP"), {desktop, 2});
    // The leading 1 adds the state and 0 removes it; the third value, 0, says there is no second
    // state, and 2 is the source indication again.
    sendToRoot(c, root, id, xcbInternAtom(c, "_NET_WM_STATE"), {onAll ? 1u : 0u, xcbInternAtom(c, "_NET_WM_STATE_STICKY"), 0, 2});
    xcb_flush(c);
}

void X11WorkspacePresence::keepOffTaskbarAndPager(QWindow* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    // Creates the native window if there is none yet, so the property below has something to be
    // written to before the first show.
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t netWmState = xcbInternAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skipped[] = {xcbInternAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"), xcbInternAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (window->isVisible()) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // One _NET_WM_STATE message has room for two states, so both are added together.
        sendToRoot(c, root, id, netWmState, {1u, skipped[0], skipped[1], 2});
        xcb_flush(c);
        return;
    }
    std::unique_ptr<xcb_get_property_reply_t, XcbFree> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr));
    QList<xcb_atom_t> states;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes and an atom takes four: 8 bytes make 2 states.
        states = QList<xcb_atom_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    for (xcb_atom_t state : skipped)
        if (!states.contains(state))
            states.append(state);
    // Replaces the whole list, which is why the states already there were read and merged first.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.constData());
    xcb_flush(c);
}
