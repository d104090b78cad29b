#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// What every X11 class here needs: replies that free themselves, the
// connection Qt opened to the display (null off X11), atoms by name and
// lists of 32-bit property values.

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

inline xcb_connection_t* qtXcbConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The windows a reparenting window manager has wrapped around `window`,
// innermost first, up to the one on the root (a frame may nest a window in
// more than one window of its own).
inline std::vector<xcb_window_t> xcbFrameWindows(xcb_connection_t* c, xcb_window_t window)
{
    std::vector<xcb_window_t> frames;
    xcb_window_t current = window;
    for (int depth = 0; depth < 8; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root)
            break;
        current = tree->parent;
        frames.push_back(current);
    }
    return frames;
}

// The atom named `name`, or XCB_ATOM_NONE when the server does not answer.
inline xcb_atom_t xcbInternAtom(xcb_connection_t* c, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property of 32-bit values (windows, cardinals, atoms); empty when absent.
inline std::vector<uint32_t> xcbCardinalList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                             xcb_atom_t type)
{
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}
