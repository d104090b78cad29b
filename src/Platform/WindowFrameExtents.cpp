/*
 * Learns the size of a window's frame by creating a probe window that is never mapped, asking the
 * window manager to estimate its frame, and polling the probe for the property that carries the
 * answer. The probe is destroyed whether or not an answer came. ofNormalWindow() keeps the outcome
 * for the rest of the run, so only its first call talks to the X server.
 */
#include "Platform/WindowFrameExtents.h"

#include "Core/Logger.h"
#include "Platform/XcbSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace WindowFrameExtents {

namespace {

// A window manager answers within a few milliseconds; one that claims the
// request and never answers costs the first window this much, once.
constexpr int answerWaitMilliseconds = 250;

std::optional<QMargins> askWindowManager()
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = xcbInternAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = xcbInternAtom(c, "_NET_FRAME_EXTENTS");
    const std::vector<uint32_t> supported = xcbCardinalList(c, root, xcbInternAtom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // A window manager that does not list the request would never answer it, and the loop below
    // would run for its full 250 milliseconds.
    if (request == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), request) == supported.end())
        return std::nullopt;

    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe;
    message.type = request;
    // Sent to the root window with the substructure masks, which is how EWMH has clients address
    // the window manager; `message.window` names the probe that is to receive the property.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    std::optional<QMargins> answer;
    QElapsedTimer waited;
    waited.start();
    // Each pass is a round trip to the server, and this thread is blocked until the answer arrives
    // or the wait runs out.
    while (!answer && waited.elapsed() < answerWaitMilliseconds) {
        const std::vector<uint32_t> sides = xcbCardinalList(c, probe, extents, XCB_ATOM_CARDINAL);
        // The property runs left, right, top, bottom, but QMargins takes left, top, right, bottom,
        // hence the order 0, 2, 1, 3: the values 12, 12, 58, 12 become a top margin of 58 and 12
        // elsewhere.
        if (sides.size() == 4)
            answer = QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));  // left, right, top, bottom
        else
            QThread::msleep(2);
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    if (answer)
        Logger::shared().info(QStringLiteral("Window frame: %1 above, %2 below, %3 and %4 at the sides")
                                  .arg(answer->top())
                                  .arg(answer->bottom())
                                  .arg(answer->left())
                                  .arg(answer->right()));
    return answer;
}

}  // namespace

std::optional<QMargins> ofNormalWindow()
{
    // The initialiser runs once, so a missing answer is kept as well and not asked for again.
    static const std::optional<QMargins> asked = askWindowManager();
    return asked;
}

}  // namespace WindowFrameExtents
