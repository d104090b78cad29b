/*
 * Keeps X11 properties on followed widgets in step with their shadow margin. follow() enters a
 * widget in the list of one shared object, which then listens in two ways: Qt events report a
 * created or shown native window, and raw X events report a new parent window. Both paths end in
 * apply(), which works everything out afresh from the current margin, so extra calls do no harm.
 */
#include "Platform/ShadowMarginHints.h"

#include "Platform/Desktop.h"
#include "Platform/XcbSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>


namespace {

// Sets `values` as a CARDINAL[] property of `window`, or deletes it when empty.
void setCardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, const std::vector<uint32_t>& values)
{
    if (property == XCB_ATOM_NONE)
        return;
    if (values.empty())
        xcb_delete_property(c, window, property);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, uint32_t(values.size()),
                            values.data());
}

}  // namespace

ShadowMarginHints::ShadowMarginHints() = default;

ShadowMarginHints* ShadowMarginHints::instance()
{
    static ShadowMarginHints* hints = nullptr;
    // The pointer is set only once there is an X connection, so a call made without one returns
    // null and the next call tries again.
    if (!hints && qtXcbConnection()) {
        hints = new ShadowMarginHints();  // lives as long as the application
        QCoreApplication::instance()->installNativeEventFilter(hints);
    }
    return hints;
}

void ShadowMarginHints::follow(QWidget* window)
{
    ShadowMarginHints* hints = window ? instance() : nullptr;
    if (!hints)
        return;
    hints->windows_.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    if (!hints->windows_.contains(window)) {
        hints->windows_.append(window);
        window->installEventFilter(hints);
    }
    apply(window);
}

void ShadowMarginHints::apply(QWidget* window)
{
    xcb_connection_t* c = qtXcbConnection();
    QWindow* handle = window ? window->windowHandle() : nullptr;
    // Checked before winId(), which would itself force the native window into being.
    if (!c || !handle || !handle->handle())
        return;  // again once the native window exists
    static const xcb_atom_t frameExtents = xcbInternAtom(c, "_GTK_FRAME_EXTENTS");
    static const xcb_atom_t noShadow = xcbInternAtom(c, "_COMPTON_SHADOW");

    // Device pixels: left, right, top, bottom.
    const auto m = uint32_t(qRound(Desktop::shadowMargin(window) * handle->devicePixelRatio()));
    const auto id = xcb_window_t(handle->winId());
    // A margin of 20 at pixel ratio 1.5 gives m = 30 and {30, 30, 30, 30}. At margin 0 both lists
    // are empty, which deletes the properties; {0} is a written value, not a deletion.
    const std::vector<uint32_t> extents = m > 0 ? std::vector<uint32_t>{m, m, m, m} : std::vector<uint32_t>{};
    const std::vector<uint32_t> shadowOff = m > 0 ? std::vector<uint32_t>{0} : std::vector<uint32_t>{};
    setCardinals(c, id, frameExtents, extents);
    setCardinals(c, id, noShadow, shadowOff);
    for (xcb_window_t frame : xcbFrameWindows(c, id))
        setCardinals(c, frame, noShadow, shadowOff);
    // xcb buffers requests, so without a flush these could wait for unrelated traffic.
    xcb_flush(c);
}

bool ShadowMarginHints::eventFilter(QObject* watched, QEvent* event)
{
    // The native window is made (or made anew) before it is mapped.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
        apply(qobject_cast<QWidget*>(watched));
    return false;
}

bool ShadowMarginHints::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || windows_.isEmpty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask drops the top bit, which marks events sent by another client.
    if ((event->response_type & 0x7f) != XCB_REPARENT_NOTIFY)
        return false;
    const xcb_window_t target = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
    // Must come before the loop, which dereferences each pointer unchecked.
    windows_.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    for (const QPointer<QWidget>& window : std::as_const(windows_))
        if (QWindow* handle = window->windowHandle(); handle && handle->handle() && xcb_window_t(handle->winId()) == target)
            apply(window);
    return false;
}
