#include "Platform/X11GlobalButtonMonitor.h"
#include "Platform/XcbSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

namespace {

Qt::MouseButton qtButton(std::uint32_t detail)
{
    switch (detail) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::MiddleButton;
    case 3: return Qt::RightButton;
    case 8: return Qt::BackButton;
    case 9: return Qt::ForwardButton;
    default: return Qt::NoButton;  // 4-7 are wheel steps, not presses
    }
}

// The child of the root window that holds `window`: the window itself when
// nothing reparented it (override-redirect panels and menus), else the window
// manager's frame around it.
xcb_window_t topLevelAncestor(xcb_connection_t* c, xcb_window_t window, xcb_window_t root)
{
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

bool isOwnTopLevel(xcb_connection_t* c, xcb_window_t child, xcb_window_t root)
{
    if (child == XCB_WINDOW_NONE)
        return false;
    for (const QWindow* own : QGuiApplication::topLevelWindows()) {
        if (!own->handle() || !own->isVisible())
            continue;
        const auto id = xcb_window_t(own->winId());
        if (id == child || topLevelAncestor(c, id, root) == child)
            return true;
    }
    return false;
}

// Qt keeps each screen's top-left corner in device pixels and scales only
// what lies beyond it, so the mapping depends on the screen under the point.
QPoint fromDevicePixels(QPoint device)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect native(logical.topLeft(), (QSizeF(logical.size()) * ratio).toSize());
        if (native.contains(device))
            return logical.topLeft() + ((device - logical.topLeft()) / ratio);
    }
    return device;
}

}  // namespace

X11GlobalButtonMonitor::X11GlobalButtonMonitor(QObject* parent) : GlobalButtonMonitor(parent)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present)
        return;
    // Raw events to every client, whoever grabs, arrived with version 2.1.
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || (version->major_version < 2) || (version->major_version == 2 && version->minor_version < 1))
        return;
    inputOpcode_ = extension->major_opcode;
    rootWindow_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalButtonMonitor::~X11GlobalButtonMonitor()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11GlobalButtonMonitor::startWatching()
{
    selectRawPresses(true);
}

void X11GlobalButtonMonitor::stopWatching()
{
    selectRawPresses(false);
}

void X11GlobalButtonMonitor::selectRawPresses(bool on)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c || inputOpcode_ == 0)
        return;
    // Masks are kept per device id: this one, for the master devices, leaves
    // what Qt selects on the root window for all devices as it is.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = on ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
    xcb_input_xi_select_events(c, rootWindow_, 1, &mask.head);
    xcb_flush(c);
}

bool X11GlobalButtonMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || inputOpcode_ == 0 || !isWatching())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    if (generic->extension != inputOpcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    reportPress(reinterpret_cast<xcb_input_raw_button_press_event_t*>(event)->detail);
    return true;  // ours alone: nobody else in the program asked for raw events
}

void X11GlobalButtonMonitor::reportPress(std::uint32_t detail)
{
    const Qt::MouseButton button = qtButton(detail);
    xcb_connection_t* c = qtXcbConnection();
    if (button == Qt::NoButton || !c)
        return;
    // Raw events carry no position: ask the server where the pointer is, which
    // is where the press happened unless the hand moved during the round trip.
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow_), nullptr));
    if (!pointer)
        return;
    const QPoint position = fromDevicePixels(QPoint(pointer->root_x, pointer->root_y));
    emit buttonPressed(button, position, isOwnTopLevel(c, pointer->child, rootWindow_));
}
