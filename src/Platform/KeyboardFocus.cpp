/*
 * Reads which window holds the X11 keyboard focus and later asks for it to be returned there. The
 * holder taken by current() is passed back to giveBackTo(), which keeps no state of its own.
 * Without an X connection from Qt, the first gives an empty holder and the second does nothing.
 */
#include "Platform/KeyboardFocus.h"

#include "Platform/XcbSupport.h"

namespace {

// The first screen's root, or None when the setup lists no screen.
xcb_window_t rootOf(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

}  // namespace

KeyboardFocus::Holder KeyboardFocus::current()
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return {};
    Holder holder;
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // None and PointerRoot (0 and 1) name no window to come back to.
    if (focus && focus->focus > 1 && focus->focus != rootOf(c))
        holder.focus = focus->focus;
    const std::vector<uint32_t> active =
        xcbCardinalList(c, rootOf(c), xcbInternAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active.empty() && active.front() != XCB_WINDOW_NONE)
        holder.active = active.front();
    return holder;
}

void KeyboardFocus::giveBackTo(const Holder& holder)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c || holder.isEmpty())
        return;
    // The active window wins even when a focus window is known too; the direct path serves only a
    // holder without one.
    if (holder.active != 0) {
        // Source 2 (a pager) speaks for the user, so no focus-stealing rule
        // of the window manager holds the request back.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = holder.active;
        message.type = xcbInternAtom(c, "_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root under these two masks, the event reaches the window manager, which
        // listens there.
        xcb_send_event(c, 0, rootOf(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, holder.focus, XCB_CURRENT_TIME);
    }
    // xcb only queues requests, and no reply is awaited here that would push them out.
    xcb_flush(c);
}
