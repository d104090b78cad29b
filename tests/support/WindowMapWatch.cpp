/*
 * Keeps a list of the top-level windows that the X server maps and unmaps, read from an X
 * connection of its own. The constructor asks the root window for these reports and creates the
 * notifier last, so ok() is true only when all of that worked. From then on read() adds to the
 * list, called by the event loop when bytes arrive or by changes(), which first waits for one
 * answer from the server.
 */
#include "support/WindowMapWatch.h"

#include <QSocketNotifier>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

WindowMapWatch::WindowMapWatch()
{
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_))
        return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const char name[] = "_NET_WM_PID";
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr), &std::free);
    pidAtom_ = atom ? atom->atom : XCB_NONE;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the watch has begun once the constructor returns.
    if (Reply<xcb_generic_error_t> failed(
            xcb_request_check(connection_, xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &events)),
            &std::free);
        failed)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { read(); });
}

WindowMapWatch::~WindowMapWatch()
{
    // The notifier watches the descriptor that xcb_disconnect() closes, so it goes first.
    notifier_.reset();
    xcb_disconnect(connection_);
}

QList<WindowMapWatch::Change> WindowMapWatch::changes()
{
    if (ok()) {
        // Whatever the server has sent by the time it answers a question.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        read();
    }
    return changes_;
}

void WindowMapWatch::read()
{
    // Runs until the queue is empty: waiting for a reply below can move events off the socket into
    // xcb's queue, where the notifier would not see them.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_), &std::free}) {
        // Only the server's own reports: a program hiding a window also sends
        // the root an unmap of its own making.
        const uint8_t type = event->response_type;
        // A sent event has the top bit of its type set, 146 in place of 18, so comparing the
        // unmasked type leaves it out.
        if (type == XCB_UNMAP_NOTIFY) {
            const auto* unmapped = reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get());
            if (unmapped->event == root_)
                changes_.append({unmapped->window, false, {}, 0});
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (mapped->event != root_)
                continue;
            // A window already gone answers neither question; it is still listed, with a null
            // frame and pid 0.
            Change change{mapped->window, true, {}, 0};
            Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, mapped->window), nullptr), &std::free);
            if (geometry)
                change.frame = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            Reply<xcb_get_property_reply_t> pid(
                xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 0, mapped->window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
                &std::free);
            if (pid && xcb_get_property_value_length(pid.get()) == 4)
                change.pid = *static_cast<const uint32_t*>(xcb_get_property_value(pid.get()));
            changes_.append(change);
        }
    }
}
