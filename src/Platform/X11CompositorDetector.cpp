#include "Platform/X11CompositorDetector.h"
#include "Platform/XcbSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <string>

namespace {

// The screen DISPLAY names (":0.1" is screen 1), 0 when it names none.
int defaultScreenNumber()
{
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string text(display);
        const auto dot = text.rfind('.');
        if (dot != std::string::npos && dot > text.rfind(':'))
            screen = std::atoi(text.c_str() + dot + 1);
    }
    return screen;
}

// The compositing-manager selection of that screen; with `create` false,
// XCB_ATOM_NONE when nobody ever interned it (no compositor has run).
xcb_atom_t compositorSelection(xcb_connection_t* connection, bool create)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string(defaultScreenNumber());
    XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, create ? 0 : 1, uint16_t(name.size()), name.c_str()), nullptr));
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOfDefaultScreen(xcb_connection_t* connection)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < defaultScreenNumber() && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

}  // namespace

X11CompositorDetector::~X11CompositorDetector()
{
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11CompositorDetector::isCompositing() const
{
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection)
        return false;
    const xcb_atom_t selection = selection_ ? xcb_atom_t(selection_) : compositorSelection(connection, false);
    if (selection == XCB_ATOM_NONE)
        return false;
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void X11CompositorDetector::startWatching()
{
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection || !QCoreApplication::instance())
        return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    // The server answers XFixes requests only once the client has said which
    // version it speaks (Qt has, for its clipboard; asking again is harmless).
    XcbReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 2, 0), nullptr));
    const xcb_window_t root = rootOfDefaultScreen(connection);
    // Interned for good: a compositor that has never run yet may start later.
    const xcb_atom_t selection = compositorSelection(connection, true);
    if (!version || root == XCB_WINDOW_NONE || selection == XCB_ATOM_NONE)
        return;
    selection_ = selection;
    selectionNotifyEvent_ = std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    filterInstalled_ = true;
    xcb_xfixes_select_selection_input(connection, root, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(connection);
}

bool X11CompositorDetector::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!selectionNotifyEvent_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != selectionNotifyEvent_)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != selection_)
        return false;  // Qt's own clipboard selections
    // Windows resize in answer: not from inside the server's event handling.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { notifyChanged(); }, Qt::QueuedConnection);
    return false;
}
