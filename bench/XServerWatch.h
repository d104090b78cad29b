#pragma once

// Times the program as the X server sees it: input is sent with XTest from
// this process (no helper program to start), and every top-level window is
// watched for its map and for the moment drawing since the map has covered
// it (Damage). Each event is stamped when it arrives here, so a figure runs from
// the input reaching the server to the window mapped or painted, give or take
// the microseconds of a local socket.

#include <QRect>
#include <QRegion>
#include <QString>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class XServerWatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Window {
        xcb_window_t id = 0;
        QString name;   // _NET_WM_NAME, else WM_NAME
        QString instance;   // WM_CLASS's first half
        QRect frame;   // as mapped, relative to its parent
        bool viewable = false;
        Clock::time_point mappedAt;
        QRegion drawn;   // since the map
        std::optional<Clock::time_point> paintedAt;   // when `drawn` first covered nearly all of it
    };

    XServerWatch()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const auto* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        const auto* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
        if (!damage || !damage->present || !xtest || !xtest->present)
            return;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        keySymbols_ = xcb_key_symbols_alloc(connection_);

        const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
        // Windows made before this watch: every child of the root and of its
        // children (a window manager's frames hold the programs' windows).
        for (xcb_window_t top : children(root_)) {
            watch(top);
            for (xcb_window_t inner : children(top))
                watch(inner);
        }
        xcb_flush(connection_);
        ready_ = true;
    }

    ~XServerWatch()
    {
        if (keySymbols_)
            xcb_key_symbols_free(keySymbols_);
        if (connection_)
            xcb_disconnect(connection_);
    }

    XServerWatch(const XServerWatch&) = delete;
    XServerWatch& operator=(const XServerWatch&) = delete;

    bool ready() const { return ready_; }

    // Whether a compositing manager owns the screen (_NET_WM_CM_S0).
    bool compositing()
    {
        const xcb_atom_t selection = atom("_NET_WM_CM_S0");
        if (selection == XCB_ATOM_NONE)
            return false;
        auto* owner =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr);
        const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
        free(owner);
        return owned;
    }

    // Presses the keys in order, then releases them in reverse; the time the
    // last key went down.
    Clock::time_point pressKeys(const std::vector<xcb_keysym_t>& keys)
    {
        Clock::time_point lastDown;
        for (xcb_keysym_t key : keys) {
            fake(XCB_KEY_PRESS, keycode(key));
            lastDown = send();
        }
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            fake(XCB_KEY_RELEASE, keycode(*key));
        send();
        return lastDown;
    }

    void moveMouse(QPoint to)
    {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(to.x()),
                            int16_t(to.y()), 0);
        send();
    }

    Clock::time_point pressButton(uint8_t button)
    {
        fake(XCB_BUTTON_PRESS, button);
        return send();
    }

    Clock::time_point releaseButton(uint8_t button)
    {
        fake(XCB_BUTTON_RELEASE, button);
        return send();
    }

    // Handles events until `condition` holds over the windows seen, or the
    // timeout passes; `condition` is asked at least every `step`.
    bool waitUntil(const std::function<bool(const std::map<xcb_window_t, Window>&)>& condition,
                   std::chrono::milliseconds timeout, std::chrono::milliseconds step = std::chrono::milliseconds(100))
    {
        const auto end = Clock::now() + timeout;
        for (;;) {
            drain();
            if (condition(windows_))
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection_))
                return false;
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&descriptor, 1, int(std::min<long long>(left.count(), step.count())));
        }
    }

    // The first window mapped after `since` that `matches`, once it is
    // painted; `tick`, when given, runs every millisecond meanwhile.
    std::optional<Window> waitForWindow(Clock::time_point since, const std::function<bool(const Window&)>& matches,
                                        std::chrono::milliseconds timeout, const std::function<void()>& tick = {})
    {
        std::optional<Window> found;
        waitUntil(
            [&](const std::map<xcb_window_t, Window>& windows) {
                if (tick)
                    tick();
                for (const auto& [id, window] : windows) {
                    if (window.viewable && window.mappedAt >= since && window.paintedAt && matches(window)) {
                        found = window;
                        return true;
                    }
                }
                return false;
            },
            timeout, std::chrono::milliseconds(tick ? 1 : 100));
        return found;
    }

private:
    std::vector<xcb_window_t> children(xcb_window_t parent)
    {
        std::vector<xcb_window_t> result;
        if (auto* reply = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr)) {
            const xcb_window_t* list = xcb_query_tree_children(reply);
            result.assign(list, list + xcb_query_tree_children_length(reply));
            free(reply);
        }
        return result;
    }

    // Structure events and drawing of `id` from now on. A window that was
    // mapped before the selection took effect counts as mapped now.
    void watch(xcb_window_t id)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, id, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(connection_, xcb_generate_id(connection_), id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        Window& window = windows_[id];
        window.id = id;
        if (auto* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id),
                                                               nullptr)) {
            if (attributes->map_state != XCB_MAP_STATE_UNMAPPED && !window.viewable)
                mapped(window, Clock::now());
            free(attributes);
        }
    }

    void mapped(Window& window, Clock::time_point at)
    {
        window.viewable = true;
        window.mappedAt = at;
        window.drawn = QRegion();
        window.paintedAt.reset();
        window.name = property(window.id, atom("_NET_WM_NAME"));
        if (window.name.isEmpty())
            window.name = property(window.id, XCB_ATOM_WM_NAME);
        window.instance = property(window.id, XCB_ATOM_WM_CLASS);
        if (auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window.id), nullptr)) {
            window.frame = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            free(geometry);
        }
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const auto at = Clock::now();
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                watch(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                // Each window reports its own map; the root's report of a
                // child would count it twice.
                if (map->event == map->window)
                    mapped(windows_[map->window], at);
            } else if (type == XCB_UNMAP_NOTIFY) {
                windows_[reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window].viewable = false;
            } else if (type == XCB_DESTROY_NOTIFY) {
                windows_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            } else if (type == damageEvent_) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                auto found = windows_.find(damage->drawable);
                if (found != windows_.end() && found->second.viewable && !found->second.paintedAt) {
                    Window& window = found->second;
                    window.drawn += QRect(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
                    // Rounded corners are outside the window's shape, and a
                    // notification may lie over it: nine tenths drawn is painted.
                    const QRegion whole(0, 0, damage->geometry.width, damage->geometry.height);
                    if (area(window.drawn.intersected(whole)) >= 0.9 * area(whole))
                        window.paintedAt = at;
                }
            }
            free(event);
        }
    }

    static double area(const QRegion& region)
    {
        double sum = 0;
        for (const QRect& rect : region)
            sum += double(rect.width()) * rect.height();
        return sum;
    }

    xcb_atom_t atom(const char* name)
    {
        auto found = atoms_.find(name);
        if (found != atoms_.end())
            return found->second;
        xcb_atom_t value = XCB_ATOM_NONE;
        if (auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 1, uint16_t(strlen(name)), name),
                                                nullptr)) {
            value = reply->atom;
            free(reply);
        }
        atoms_[name] = value;
        return value;
    }

    // A text property, up to its first NUL (WM_CLASS holds two).
    QString property(xcb_window_t id, xcb_atom_t name)
    {
        QString text;
        if (name == XCB_ATOM_NONE)
            return text;
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, id, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (reply) {
            const char* value = static_cast<const char*>(xcb_get_property_value(reply));
            const int length = xcb_get_property_value_length(reply);
            text = QString::fromUtf8(value, int(strnlen(value, size_t(length))));
            free(reply);
        }
        return text;
    }

    xcb_keycode_t keycode(xcb_keysym_t symbol)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(keySymbols_, symbol);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        free(codes);
        return code;
    }

    void fake(uint8_t type, uint8_t detail)
    {
        xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // Sends what is queued and waits until the server has handled it; the
    // time it was sent, so a figure includes the trip to the server.
    Clock::time_point send()
    {
        const auto sent = Clock::now();
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return sent;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* keySymbols_ = nullptr;
    uint8_t damageEvent_ = 0;
    bool ready_ = false;
    std::map<xcb_window_t, Window> windows_;
    std::map<std::string, xcb_atom_t> atoms_;
};
