#include "Platform/X11BackingStoreWarmUp.h"

#include "Platform/XcbSupport.h"

#include <QBackingStore>
#include <QSurfaceFormat>
#include <QWindow>

#include <xcb/xcbext.h>

namespace {

xcb_extension_t compositeExtension = {"Composite", 0};

// Composite's RedirectWindow, sent by hand: the library that generates it
// is not among the program's dependencies, and this is its only request.
bool redirectManually(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &compositeExtension);
    if (!extension || !extension->present)
        return false;
    struct {
        uint8_t majorOpcode;
        uint8_t minorOpcode;
        uint16_t length;
        uint32_t window;
        uint8_t update;
        uint8_t pad[3];
    } request{0, 0, 0, window, 1 /* manual */, {0, 0, 0}};
    struct iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    constexpr uint8_t kRedirectWindow = 1;
    const xcb_protocol_request_t protocol{1, &compositeExtension, kRedirectWindow, 1 /* isvoid */};
    const xcb_void_cookie_t cookie{xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol)};
    // A compositor already redirects every window, and refuses ours
    // (BadAccess): its redirection serves as well.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return !error;
}

}  // namespace

bool X11BackingStoreWarmUp::run(QBackingStore* store, bool alpha)
{
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection || !store || store->size().isEmpty())
        return false;
    const QSize size = store->size();
    QWindow target;
    target.setSurfaceType(QSurface::RasterSurface);
    target.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    if (alpha) {
        QSurfaceFormat format = target.format();
        format.setAlphaBufferSize(8);
        target.setFormat(format);
    }
    // Off every screen: should neither redirection hold, nothing shows, and
    // nothing is read either.
    target.setGeometry(QRect(QPoint(-size.width() - 64, -size.height() - 64), size));
    target.create();
    const xcb_window_t window = xcb_window_t(target.winId());
    redirectManually(connection, window);
    xcb_map_window(connection, window);
    store->flush(QRegion(QRect(QPoint(0, 0), size)), &target);
    xcb_unmap_window(connection, window);
    xcb_flush(connection);
    return true;
}
