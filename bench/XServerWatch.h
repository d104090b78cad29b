#pragma once

// Times the program as the X server sees it: input is sent with XTest from
// this process (no helper program to start), and every top-level window is
// watched for its map and for the moment drawing since the map has covered
// it (Damage). Under a compositor a window's drawing goes to a picture off
// the screen, which the user sees only in the compositor's next frame that
// covers it: that moment (the screen's own damage) is watched too. Each event
// is stamped when it arrives here, so a figure runs from the input reaching
// the server to the window mapped, painted or shown, give or take the
// microseconds of a local socket.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <xcb/damage.h>
#include <xcb/render.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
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
        QRect onScreen;   // as mapped, in the root's coordinates and cut to the screen
        bool identified = false;   // name, instance and place read since the map
        xcb_window_t parent = 0;   // as last created or reparented
        bool viewable = false;
        Clock::time_point mappedAt;
        QRegion drawn;   // since the map
        std::optional<Clock::time_point> paintedAt;   // when `drawn` first covered nearly all of it
        // Under a compositor: what its frames drew on the screen over the
        // window since it was painted, and when that first covered nearly
        // all of it. Without one, drawing into a window is drawing on the
        // screen, and it is shown when it is painted.
        QRegion composited;
        std::optional<Clock::time_point> shownAt;
    };

    XServerWatch()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        screen_ = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        const auto* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        const auto* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
        if (!damage || !damage->present || !xtest || !xtest->present)
            return;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        keySymbols_ = xcb_key_symbols_alloc(connection_);

        const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
        // The root's damage is what reaches the screen: with a compositor,
        // its frames (the programs' windows draw off the screen).
        composited_ = compositing();
        if (composited_)
            xcb_damage_create(connection_, xcb_generate_id(connection_), root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        // Windows made before this watch: every child of the root and of its
        // children (a window manager's frames hold the programs' windows).
        for (xcb_window_t top : children(root_)) {
            watch(top, root_, true);
            for (xcb_window_t inner : children(top))
                watch(inner, top, true);
        }
        identify(true);
        xcb_flush(connection_);
        ready_ = true;
    }

    ~XServerWatch()
    {
        free(plain_.formats);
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

    // The pixels in `area` of the screen as the X server holds them (the root
    // window with the windows over it), or a null image.
    QImage grab(const QRect& area)
    {
        auto* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        if (!reply)
            return {};
        QImage image;
        if (reply->depth >= 24 && xcb_get_image_data_length(reply) == area.width() * area.height() * 4)
            image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                           QImage::Format_RGB32)
                        .copy();
        free(reply);
        return image;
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

    // Maps a plain window of our own with an alpha channel, `margin` larger
    // than `size` on every side, where a pinned capture of `size` would be:
    // at its first expose a copy of the screen's top-left goes in its middle
    // through Render and the margin is made clear, as the program does. What
    // such a window costs the X server and the compositor alone. Without
    // `alpha`, an opaque window of the screen's depth and `size` alone. The
    // time of the map request; its windows' instance is "plain".
    Clock::time_point mapPlainWindow(QSize size, int margin, bool alpha = true)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        XcbPlain& plain = plain_;
        if (!plain.formats) {
            free(xcb_render_query_version_reply(connection_, xcb_render_query_version(connection_, 0, 11), nullptr));
            plain.formats = xcb_render_query_pict_formats_reply(connection_, xcb_render_query_pict_formats(connection_),
                                                                nullptr);
            for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
                if (depth.data->depth == 32 && depth.data->visuals_len)
                    plain.visual = xcb_depth_visuals_iterator(depth.data).data->visual_id;
        }
        if (!alpha)
            margin = 0;
        const QSize whole = size + QSize(2 * margin, 2 * margin);
        const xcb_visualid_t visual = alpha ? plain.visual : screen->root_visual;
        plain.windowVisual = visual;
        plain.size = size;
        plain.margin = margin;
        plain.source = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, screen->root_depth, plain.source, root_, uint16_t(size.width()),
                          uint16_t(size.height()));
        const xcb_gcontext_t context = xcb_generate_id(connection_);
        const uint32_t inferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
        xcb_create_gc(connection_, context, plain.source, XCB_GC_SUBWINDOW_MODE, &inferiors);
        xcb_copy_area(connection_, root_, plain.source, context, 0, 0, 0, 0, uint16_t(size.width()),
                      uint16_t(size.height()));
        xcb_free_gc(connection_, context);
        plain.colormap = xcb_generate_id(connection_);
        xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, plain.colormap, root_, visual);
        plain.window = xcb_generate_id(connection_);
        const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0,
                                   XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY, plain.colormap};
        xcb_create_window(connection_, alpha ? 32 : screen->root_depth, plain.window, root_, int16_t(-margin),
                          int16_t(-margin), uint16_t(whole.width()), uint16_t(whole.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                          values);
        const xcb_atom_t motif = atom("_MOTIF_WM_HINTS");
        const uint32_t undecorated[] = {2, 0, 0, 0, 0};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, plain.window, motif, motif, 32, 5, undecorated);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, plain.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            12, "plain\0Plain\0");
        // Its place and size are the user's (as the program says of a pin's),
        // so the window manager does not fit it into the screen.
        const uint32_t userPlaced = 1 | 2 | 0x200, northWest = 1;
        const uint32_t sizeHints[18] = {userPlaced, uint32_t(-margin), uint32_t(-margin), uint32_t(whole.width()),
                                        uint32_t(whole.height()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, northWest};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, plain.window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
        plain.exposed = false;
        send();
        xcb_map_window(connection_, plain.window);
        return send();
    }

    void destroyPlainWindow()
    {
        if (!plain_.window)
            return;
        xcb_destroy_window(connection_, plain_.window);
        xcb_free_colormap(connection_, plain_.colormap);
        xcb_free_pixmap(connection_, plain_.source);
        plain_.window = 0;
        send();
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
    // painted and, under a compositor, shown in its frame; `tick`, when
    // given, runs every millisecond meanwhile.
    std::optional<Window> waitForWindow(Clock::time_point since, const std::function<bool(const Window&)>& matches,
                                        std::chrono::milliseconds timeout, const std::function<void()>& tick = {})
    {
        std::optional<Window> found;
        waitUntil(
            [&](const std::map<xcb_window_t, Window>& windows) {
                if (tick)
                    tick();
                for (const auto& [id, window] : windows) {
                    if (window.viewable && window.identified && window.mappedAt >= since && window.paintedAt
                        && (!composited_ || window.shownAt) && matches(window)) {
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
    // there before the watch and mapped before the selection took effect
    // counts as mapped now; a window just made is never mapped yet.
    void watch(xcb_window_t id, xcb_window_t parent, bool existing = false)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | (id == plain_.window ? XCB_EVENT_MASK_EXPOSURE : 0);
        xcb_change_window_attributes(connection_, id, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(connection_, xcb_generate_id(connection_), id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        Window& window = windows_[id];
        window.id = id;
        window.parent = parent;
        if (!existing)
            return;
        if (auto* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id),
                                                               nullptr)) {
            if (attributes->map_state != XCB_MAP_STATE_UNMAPPED && !window.viewable)
                mapped(window, Clock::now());
            free(attributes);
        }
    }

    // What a window is and where it lies are asked at its map, and the
    // answers taken as they come (identify()): the watch never waits for a
    // reply, so every event is timed when it arrives, also while the server is
    // busiest, with the new window.
    void mapped(Window& window, Clock::time_point at)
    {
        window.viewable = true;
        window.mappedAt = at;
        window.drawn = QRegion();
        window.paintedAt.reset();
        window.composited = QRegion();
        window.shownAt.reset();
        window.identified = false;
        window.onScreen = QRect();
        Asked asked;
        asked.id = window.id;
        asked.mappedAt = at;
        asked.netName = askProperty(window.id, atom("_NET_WM_NAME"));
        asked.name = askProperty(window.id, XCB_ATOM_WM_NAME);
        asked.instance = askProperty(window.id, XCB_ATOM_WM_CLASS);
        asked.geometry = xcb_get_geometry(connection_, window.id);
        asked.place = xcb_translate_coordinates(connection_, window.id, root_, 0, 0);
        asked_.push_back(asked);
        xcb_flush(connection_);
    }

    xcb_get_property_cookie_t askProperty(xcb_window_t id, xcb_atom_t name)
    {
        return xcb_get_property(connection_, 0, id, name == XCB_ATOM_NONE ? xcb_atom_t(XCB_ATOM_WM_NAME) : name,
                                XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    }

    // A text property, up to its first NUL (WM_CLASS holds two).
    QString takeProperty(xcb_get_property_cookie_t cookie)
    {
        QString text;
        if (auto* reply = xcb_get_property_reply(connection_, cookie, nullptr)) {
            const char* value = static_cast<const char*>(xcb_get_property_value(reply));
            const int length = xcb_get_property_value_length(reply);
            text = QString::fromUtf8(value, int(strnlen(value, size_t(length))));
            free(reply);
        }
        return text;
    }

    // Takes the answers that have come, in the order asked. A window's
    // compositor frames that came before its place was known count once it is.
    // With `wait`, waits for all of them (the windows there before the watch).
    void identify(bool wait = false)
    {
        while (!asked_.empty()) {
            const Asked& asked = asked_.front();
            // Replies come in the order asked: the last one there means all are.
            void* last = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (wait)
                last = xcb_translate_coordinates_reply(connection_, asked.place, nullptr);
            else if (!xcb_poll_for_reply(connection_, asked.place.sequence, &last, &error))
                return;
            free(error);
            auto* place = static_cast<xcb_translate_coordinates_reply_t*>(last);
            QString netName = takeProperty(asked.netName);
            QString name = takeProperty(asked.name);
            QString instance = takeProperty(asked.instance);
            auto* geometry = xcb_get_geometry_reply(connection_, asked.geometry, nullptr);
            auto found = windows_.find(asked.id);
            // Unless it was unmapped or mapped again meanwhile.
            if (found != windows_.end() && found->second.viewable && found->second.mappedAt == asked.mappedAt) {
                Window& window = found->second;
                window.name = netName.isEmpty() ? name : netName;
                window.instance = instance;
                if (geometry)
                    window.frame = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
                if (place)
                    window.onScreen = QRect(QPoint(place->dst_x, place->dst_y), window.frame.size()) & screen_;
                window.identified = true;
                for (const auto& [area, at] : recentFrames_)
                    if (window.paintedAt && at >= *window.paintedAt)
                        compositedOver(window, area, at);
            }
            free(geometry);
            free(place);
            asked_.pop_front();
        }
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const auto at = Clock::now();
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_EXPOSE && reinterpret_cast<xcb_expose_event_t*>(event)->window == plain_.window) {
                drawPlainWindow();
            } else if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                watch(created->window, created->parent);
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                // A window on the root is mapped when the root reports it: a
                // program may map a window in the instant it makes it, before
                // the window's own report was asked for. Any other reports
                // its own map (the root's report would count it twice).
                auto found = windows_.find(map->window);
                if (found != windows_.end()
                    && (found->second.parent == root_ ? map->event == root_ : map->event == map->window))
                    mapped(found->second, at);
            } else if (type == XCB_REPARENT_NOTIFY) {
                const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
                if (auto found = windows_.find(reparent->window); found != windows_.end())
                    found->second.parent = reparent->parent;
            } else if (type == XCB_UNMAP_NOTIFY) {
                windows_[reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window].viewable = false;
            } else if (type == XCB_DESTROY_NOTIFY) {
                windows_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            } else if (type == damageEvent_) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (damage->drawable == root_) {
                    composited(QRect(damage->area.x, damage->area.y, damage->area.width, damage->area.height), at);
                    free(event);
                    continue;
                }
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
        identify();
        xcb_flush(connection_);  // the windows just watched, at once
    }

    void drawPlainWindow()
    {
        XcbPlain& plain = plain_;
        if (plain.exposed || !plain.formats)
            return;
        plain.exposed = true;
        const auto formatOf = [&](xcb_visualid_t visual) {
            for (auto screen = xcb_render_query_pict_formats_screens_iterator(plain.formats); screen.rem;
                 xcb_render_pictscreen_next(&screen))
                for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
                     xcb_render_pictdepth_next(&depth))
                    for (auto v = xcb_render_pictdepth_visuals_iterator(depth.data); v.rem;
                         xcb_render_pictvisual_next(&v))
                        if (v.data->visual == visual)
                            return v.data->format;
            return xcb_render_pictformat_t(0);
        };
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_render_picture_t source = xcb_generate_id(connection_);
        const xcb_render_picture_t target = xcb_generate_id(connection_);
        xcb_render_create_picture(connection_, source, plain.source, formatOf(screen->root_visual), 0, nullptr);
        xcb_render_create_picture(connection_, target, plain.window, formatOf(plain.windowVisual), 0, nullptr);
        const auto w = uint16_t(plain.size.width()), h = uint16_t(plain.size.height()), m = uint16_t(plain.margin);
        xcb_render_composite(connection_, XCB_RENDER_PICT_OP_SRC, source, XCB_NONE, target, 0, 0, 0, 0, int16_t(m),
                             int16_t(m), w, h);
        const xcb_rectangle_t around[] = {{0, 0, uint16_t(w + 2 * m), m},
                                          {0, int16_t(m + h), uint16_t(w + 2 * m), m},
                                          {0, int16_t(m), m, h},
                                          {int16_t(m + w), int16_t(m), m, h}};
        if (m > 0)
            xcb_render_fill_rectangles(connection_, XCB_RENDER_PICT_OP_SRC, target, xcb_render_color_t{0, 0, 0, 0}, 4,
                                       around);
        xcb_render_free_picture(connection_, source);
        xcb_render_free_picture(connection_, target);
        xcb_flush(connection_);
    }

    // A compositor's frame drew `area` of the screen: it shows the windows
    // painted before it that lie there.
    void composited(const QRect& area, Clock::time_point at)
    {
        recentFrames_.emplace_back(area, at);
        while (!recentFrames_.empty() && at - recentFrames_.front().second > std::chrono::seconds(2))
            recentFrames_.pop_front();
        for (auto& [id, window] : windows_)
            compositedOver(window, area, at);
    }

    void compositedOver(Window& window, const QRect& area, Clock::time_point at)
    {
        if (!window.viewable || !window.paintedAt || window.shownAt || window.onScreen.isEmpty())
            return;
        window.composited += area & window.onScreen;
        if (XServerWatch::area(window.composited) >= 0.9 * XServerWatch::area(QRegion(window.onScreen)))
            window.shownAt = at;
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
    struct XcbPlain {
        xcb_render_query_pict_formats_reply_t* formats = nullptr;
        xcb_visualid_t visual = 0;   // the screen's alpha visual
        xcb_visualid_t windowVisual = 0;
        xcb_window_t window = 0;
        xcb_colormap_t colormap = 0;
        xcb_pixmap_t source = 0;
        QSize size;
        int margin = 0;
        bool exposed = false;
    };

    xcb_window_t root_ = 0;
    QRect screen_;
    XcbPlain plain_;
    bool composited_ = false;
    xcb_key_symbols_t* keySymbols_ = nullptr;
    uint8_t damageEvent_ = 0;
    bool ready_ = false;
    std::map<xcb_window_t, Window> windows_;
    struct Asked {
        xcb_window_t id = 0;
        Clock::time_point mappedAt;
        xcb_get_property_cookie_t netName, name, instance;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t place;
    };
    std::deque<Asked> asked_;
    std::deque<std::pair<QRect, Clock::time_point>> recentFrames_;
    std::map<std::string, xcb_atom_t> atoms_;
};
