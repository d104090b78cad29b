#include "Platform/MappedWindowPositionFilter.h"

#include "Core/Logger.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

QWindow* topLevelWindowWithID(xcb_window_t id)
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->winId() == id)
            return window;
    return nullptr;
}

// The window's client origin on the root window, in Qt's logical pixels.
std::optional<QPoint> serverOrigin(QWindow* window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window->handle())
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    // X11 applies one scale factor to every screen.
    const double ratio = window->devicePixelRatio();
    const QPoint origin = (QPointF(reply->dst_x, reply->dst_y) / ratio).toPoint();
    std::free(reply);
    return origin;
}

void reconcile(QWindow* window)
{
    const std::optional<QPoint> origin = serverOrigin(window);
    if (!origin || *origin == window->position())
        return;
    Logger::shared().debug(QStringLiteral("Window shown at %1,%2 while Qt placed it at %3,%4; resynchronising")
                               .arg(origin->x())
                               .arg(origin->y())
                               .arg(window->x())
                               .arg(window->y()));
    window->setPosition(*origin);
}

}  // namespace

void MappedWindowPositionFilter::install()
{
    static bool installed = false;
    if (installed || !x11Connection())
        return;
    installed = true;
    static MappedWindowPositionFilter filter;  // lives as long as the application
    qGuiApp->installNativeEventFilter(&filter);
}

bool MappedWindowPositionFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
        return false;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    // Checked once Qt has handled the map itself.
    QPointer<QWindow> window = topLevelWindowWithID(map->window);
    // Only the first placement goes unreported. A later map (a window coming
    // back from being minimised, which the window manager may animate) shows
    // the frame in passage, and copying that place would strand the window.
    if (window && window->property("pelloquinMappedOnce").toBool())
        return false;
    if (window)
        window->setProperty("pelloquinMappedOnce", true);
    if (window)
        QTimer::singleShot(0, window, [window] {
            if (window && window->isVisible())
                reconcile(window);
        });
    return false;
}
