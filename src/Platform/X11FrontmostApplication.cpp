/*
 * Names the application that owns the active window, as the window manager publishes it on the
 * root window, and signals when that answer changes. The constructor subscribes to property
 * changes on the root window, records the current answer and installs the object as a native event
 * filter. Each matching event then makes it read the property afresh and compare the result with
 * the last one reported. Requests go over Qt's own connection; without one the object stays idle
 * and queries return nothing.
 */
#include "Platform/X11FrontmostApplication.h"
#include "Platform/XcbSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// The window's WM_CLASS class part (the second of its two strings), or its
// instance part when the class is missing.
QString applicationClass(xcb_connection_t* c, xcb_window_t window)
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply || reply->format != 8)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    // The value is two zero-terminated strings: "xterm", "XTerm" splits into these two and an
    // empty tail, and the second is returned.
    const QList<QByteArray> parts = value.split('\0');
    if (parts.size() >= 2 && !parts[1].isEmpty())
        return QString::fromLocal8Bit(parts[1]);
    return parts.isEmpty() ? QString() : QString::fromLocal8Bit(parts[0]);
}

std::optional<std::uint32_t> windowPid(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t pidAtom = xcbInternAtom(c, "_NET_WM_PID");
    if (pidAtom == XCB_ATOM_NONE)
        return std::nullopt;
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // A window without the property gives a reply of format 0, so both format and length are
    // checked before the value is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

bool isOurWindow(xcb_connection_t* c, xcb_window_t window)
{
    for (const QWindow* own : QGuiApplication::allWindows()) {
        // winId() would create a native window for a QWindow that has none yet; testing handle()
        // first avoids that side effect.
        if (own->handle() && xcb_window_t(own->winId()) == window)
            return true;
    }
    // Catches windows of this process that are not in Qt's list.
    const std::optional<std::uint32_t> pid = windowPid(c, window);
    return pid && *pid == std::uint32_t(::getpid());
}

}  // namespace

X11FrontmostApplication::X11FrontmostApplication(QObject* parent) : FrontmostApplication(parent)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return;
    rootWindow_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    activeWindowAtom_ = xcbInternAtom(c, "_NET_ACTIVE_WINDOW");

    // Event masks are per client: add property changes to whatever Qt already
    // selected on the root window rather than replacing it.
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, rootWindow_), nullptr));
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, rootWindow_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    // Recorded so that the application already in front is not announced as newly activated.
    // Events were selected before this read, so a switch in between still produces one, and the
    // comparison in activeWindowChanged drops it if this read already saw it.
    lastReported_ = frontmostApplication();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11FrontmostApplication::~X11FrontmostApplication()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<FrontmostApplication::Application> X11FrontmostApplication::frontmostApplication() const
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c || activeWindowAtom_ == XCB_ATOM_NONE)
        return std::nullopt;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow_, activeWindowAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    const bool own = isOurWindow(c, window);
    const QString identifier = applicationClass(c, window);
    // Another application's window without a class cannot be identified and gives no result; our
    // own is still returned, with an empty identifier.
    if (identifier.isEmpty() && !own)
        return std::nullopt;
    return Application{identifier, own};
}

bool X11FrontmostApplication::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
    if (notify->window == rootWindow_ && notify->atom == activeWindowAtom_)
        activeWindowChanged();
    return false;  // Qt watches the root window's properties too
}

void X11FrontmostApplication::activeWindowChanged()
{
    const std::optional<Application> now = frontmostApplication();
    // No answer leaves the last report in place: going from one application to no active window
    // and back to the same application emits nothing.
    if (!now || now == lastReported_)
        return;
    // Stored before the signal, so a slot that leads back here compares against the new value.
    lastReported_ = now;
    emit applicationActivated(*now);
}
