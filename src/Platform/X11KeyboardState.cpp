/*
 * Tells whether a space key is down right now by reading the X server's key bitmap, and answers
 * false when the connection, the key table or the reply cannot be had.
 */
#include "Platform/X11KeyboardState.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <cstdlib>

bool X11KeyboardState::isSpaceHeld() const
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_space);
    xcb_key_symbols_free(symbols);
    if (!codes)
        return false;

    bool held = false;
    if (xcb_query_keymap_reply_t* map = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            // One bit per keycode, eight to a byte: keycode 65 is bit 1 of byte 8.
            if (map->keys[*code / 8] & (1 << (*code % 8)))
                held = true;
        }
        std::free(map);
    }
    std::free(codes);
    return held;
}
