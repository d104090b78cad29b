/*
 * Controls which part of a window takes pointer input by setting X input shapes, on the window
 * itself and on the frame windows around it, since a frame with its own full shape would still
 * catch the clicks. windows_ holds the click-through windows and areas_ those limited to a
 * rectangle; applyShape() turns these lists into shapes. ancestors_ caches each window's frames
 * and their offsets. A native event filter applies the shapes again when a followed window is
 * reparented, moved, resized or mapped, and drops cached frames that no longer fit.
 */
#include "Platform/X11ClickThrough.h"
#include "Platform/XcbSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>

X11ClickThrough::X11ClickThrough() = default;

X11ClickThrough::~X11ClickThrough()
{
    // The application holds a plain pointer to this filter and would go on calling it after
    // destruction. If the application went first, there is nothing to remove.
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
    // Removed before it is appended, so enabling twice still lists the window once.
    windows_.removeAll(window);
    if (enabled)
        windows_.append(window);
    installFilter();
    // Leaving click-through, Qt gives the window back its whole input shape.
    applyShape(window);
}

void X11ClickThrough::setInputArea(QWindow* window, const std::optional<QRect>& area)
{
    if (!window)
        return;
    forgetClosedWindows();
    const std::optional<QRect> before = areaOf(window);
    // An unchanged area sends nothing to the server.
    if (before == area)
        return;
    // The old entry goes first, which keeps at most one area for a window, as areaOf() expects
    // when it returns the first match.
    areas_.removeIf([window](const Area& a) { return a.window == window; });
    if (area)
        areas_.append(Area{window, *area});
    installFilter();
    applyShape(window);
}

std::optional<QRect> X11ClickThrough::areaOf(const QWindow* window) const
{
    for (const Area& a : areas_)
        if (a.window == window)
            return a.rect;
    return std::nullopt;
}

void X11ClickThrough::installFilter()
{
    // Without an application object the flag stays false, and a later call tries again.
    if (!filterInstalled_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
}

void X11ClickThrough::applyShape(QWindow* window)
{
    xcb_connection_t* c = qtXcbConnection();
    // A window without a platform window gets nothing now; its entry stays in the lists, and the
    // MapNotify seen by nativeEventFilter() applies the shape later.
    if (!c || !window || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    // Click-through wins over an area. The area stays in areas_ meanwhile and takes effect again
    // once click-through is turned off.
    if (windows_.contains(window)) {
        applyToAncestors(id, true);  // Qt empties the window's own shape
        return;
    }
    const std::optional<QRect> area = areaOf(window);
    if (!area) {
        // A mask of no pixmap removes the input shape, so the whole window takes input again.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_PIXMAP_NONE);
        applyToAncestors(id, false);
        return;
    }
    // Shapes are in device pixels; the area lies on whole points.
    const double ratio = window->devicePixelRatio();
    // At a ratio of 1.5, an area at (10, 20) of 100 by 40 points becomes (15, 30) and 150 by 60
    // pixels.
    const xcb_rectangle_t own{int16_t(qRound(area->x() * ratio)), int16_t(qRound(area->y() * ratio)),
                              uint16_t(qRound(area->width() * ratio)), uint16_t(qRound(area->height() * ratio))};
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 1, &own);
    // The frame takes the same area, moved by where our window sits in it.
    for (const Ancestor& frame : ancestorsOf(id)) {
        xcb_rectangle_t inFrame = own;
        // With the window at (12, 58) inside the frame, an area at (15, 30) lands at (27, 88).
        inFrame.x = int16_t(inFrame.x + frame.offset.x());
        inFrame.y = int16_t(inFrame.y + frame.offset.y());
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, frame.id, 0, 0, 1,
                             &inFrame);
    }
    xcb_flush(c);
}

void X11ClickThrough::applyToAncestors(std::uint32_t window, bool empty)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return;
    for (const Ancestor& frame : ancestorsOf(window)) {
        // Zero rectangles make a shape that takes no input at all, while a mask of no pixmap takes
        // the shape away and restores full input.
        if (empty)
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, frame.id, 0, 0, 0,
                                 nullptr);
        else
            xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, frame.id, 0, 0, XCB_PIXMAP_NONE);
    }
    xcb_flush(c);
}

// Asks the server once for each window id and answers from ancestors_ afterwards. An empty result
// is cached too, until a ReparentNotify drops it. The reference points into the hash, so it must
// not be kept across a change to ancestors_.
const QList<X11ClickThrough::Ancestor>& X11ClickThrough::ancestorsOf(std::uint32_t window)
{
    auto known = ancestors_.constFind(window);
    if (known != ancestors_.constEnd())
        return *known;
    QList<Ancestor> found;
    if (xcb_connection_t* c = qtXcbConnection()) {
        for (xcb_window_t frame : xcbFrameWindows(c, window)) {
            // Translating the window's own origin (0, 0) into the frame's coordinates gives the
            // window's offset inside that frame.
            XcbReply<xcb_translate_coordinates_reply_t> at(
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, frame, 0, 0), nullptr));
            if (!at)
                break;
            found.append(Ancestor{frame, QPoint(at->dst_x, at->dst_y)});
        }
    }
    return *ancestors_.insert(window, found);
}

void X11ClickThrough::forgetClosedWindows()
{
    // Entries of destroyed windows have to go before the loop below, which dereferences the
    // remaining pointers without a null check.
    windows_.removeIf([](const QPointer<QWindow>& w) { return w.isNull(); });
    areas_.removeIf([](const Area& a) { return a.window.isNull(); });
    // Frames of windows no longer followed; a window id may come back for a
    // new window.
    for (auto it = ancestors_.begin(); it != ancestors_.end();) {
        const std::uint32_t id = it.key();
        const bool followed = std::any_of(windows_.cbegin(), windows_.cend(),
                                          [id](const QPointer<QWindow>& w) { return w->handle() && w->winId() == id; })
            || std::any_of(areas_.cbegin(), areas_.cend(),
                           [id](const Area& a) { return a.window->handle() && a.window->winId() == id; });
        it = followed ? std::next(it) : ancestors_.erase(it);
    }
}

bool X11ClickThrough::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || (windows_.isEmpty() && areas_.isEmpty()))
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    xcb_window_t target = XCB_WINDOW_NONE;
    // The top bit marks events sent by another client; masking it off lets those match the same
    // cases.
    switch (event->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY:
        target = reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window;
        ancestors_.remove(target);  // a new frame: looked up once, now
        break;
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        target = configure->window;
        // A real one (not the window manager's report in root coordinates)
        // that moves the window inside its frame: the frame's offsets change.
        const bool real = !(event->response_type & 0x80);
        const auto known = ancestors_.constFind(target);
        // With (12, 58) cached, a report of (12, 40) drops the entry and applyShape() looks it up
        // anew; a resize in the same place keeps it.
        if (real && known != ancestors_.constEnd() && !known->isEmpty()
            && known->first().offset != QPoint(configure->x, configure->y))
            ancestors_.remove(target);
        break;
    }
    case XCB_MAP_NOTIFY:
        target = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        break;
    default:
        return false;
    }
    // Clears out null pointers, which the two loops below rely on when they call handle().
    forgetClosedWindows();
    // The window manager may rebuild its frame's shapes on these.
    for (const QPointer<QWindow>& window : std::as_const(windows_))
        if (window->handle() && xcb_window_t(window->winId()) == target) {
            // applyShape() already weighs click-through against an area, so a window found here
            // need not be looked for in areas_.
            applyShape(window);
            return false;
        }
    for (const Area& area : std::as_const(areas_))
        if (area.window->handle() && xcb_window_t(area.window->winId()) == target) {
            applyShape(area.window);
            break;
        }
    // False here as well, so that Qt still handles the event.
    return false;
}
