#include "Platform/X11ClickThrough.h"
#include "Platform/XcbSupport.h"


#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

X11ClickThrough::X11ClickThrough() = default;

X11ClickThrough::~X11ClickThrough()
{
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11ClickThrough::setClickThrough(QWindow* window, bool enabled)
{
    if (!window)
        return;
    // Through the QWindow, not QWidget::setWindowFlag, so a shown window is
    // not hidden and re-created.
    window->setFlag(Qt::WindowTransparentForInput, enabled);

    forgetClosedWindows();
    windows_.removeAll(window);
    if (enabled)
        windows_.append(window);
    if (!filterInstalled_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    if (window->handle())
        applyToAncestors(std::uint32_t(window->winId()), enabled);
}

void X11ClickThrough::applyToAncestors(std::uint32_t window, bool empty)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return;
    xcb_window_t current = window;
    // Walk up to, not including, the root: a frame may nest our window in
    // more than one window of its own.
    for (int depth = 0; depth < 8; ++depth) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr), &std::free);
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root)
            break;
        current = tree->parent;
        if (empty)
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, current, 0, 0,
                                 0, nullptr);
        else
            xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, current, 0, 0, XCB_PIXMAP_NONE);
    }
    xcb_flush(c);
}

void X11ClickThrough::forgetClosedWindows()
{
    windows_.removeIf([](const QPointer<QWindow>& w) { return w.isNull(); });
}

bool X11ClickThrough::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || windows_.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    xcb_window_t target = XCB_WINDOW_NONE;
    switch (event->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY:
        target = reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window;
        break;
    case XCB_CONFIGURE_NOTIFY:
        target = reinterpret_cast<xcb_configure_notify_event_t*>(event)->window;
        break;
    case XCB_MAP_NOTIFY:
        target = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        break;
    default:
        return false;
    }
    forgetClosedWindows();
    for (const QPointer<QWindow>& window : std::as_const(windows_)) {
        if (window->handle() && xcb_window_t(window->winId()) == target) {
            // The window manager may rebuild its frame's shapes on these.
            applyToAncestors(target, true);
            break;
        }
    }
    return false;
}
