/*
 * Lets a thread sleep until pixels change inside one display's part of the root window. A
 * successful start leaves a private X connection, a damage object on the root window, a region
 * that receives its contents, and the display's rectangle. Both wait methods run the same loop,
 * which drains events, moves the damage into a local total and polls until a test on that total
 * holds, the time runs out or interrupt wakes it. A start that fails closes all it had opened, and
 * later waits then return false.
 */
#include "Platform/X11DamageWatcher.h"
#include "Platform/XcbSupport.h"

#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>

X11DamageWatcher::X11DamageWatcher() = default;

X11DamageWatcher::~X11DamageWatcher()
{
    close();
}

// Copes with a half-finished start, since each resource is released only if it was obtained and is
// then reset; a second call finds nothing to do.
void X11DamageWatcher::close()
{
    // xcb_connect returns an object even when it fails, so a broken connection also comes through
    // here and is freed by the disconnect.
    if (connection_) {
        if (damage_)
            xcb_damage_destroy(connection_, damage_);
        if (region_)
            xcb_xfixes_destroy_region(connection_, region_);
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }
    connection_ = nullptr;
    damage_ = region_ = 0;
    area_ = QRect();
    for (int& fd : wakePipe_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool X11DamageWatcher::start(DisplayID displayID)
{
    // A second start drops the earlier watch first, so its pipe and connection do not leak.
    close();
    // An interrupt stays in force for later waits until this reset; one sent before start is
    // forgotten.
    interrupted_ = false;
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        close();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        close();
        return false;
    }
    root_ = screens.data->root;

    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    if (!damage || !damage->present || !xfixes || !xfixes->present) {
        close();
        return false;
    }
    // Both extensions answer nothing until the client has said which version it speaks.
    XcbReply<xcb_xfixes_query_version_reply_t> xfixesVersion(
        xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 2, 0), nullptr));
    XcbReply<xcb_damage_query_version_reply_t> damageVersion(
        xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
    if (!xfixesVersion || !damageVersion) {
        close();
        return false;
    }
    // The server assigns extension event codes at run time, so the notify code is known only as an
    // offset from this base.
    damageEventBase_ = damage->first_event;
    // An empty rectangle means the ID matched neither a monitor nor an output with a CRTC; the
    // whole root is watched then.
    area_ = displayArea(displayID);
    if (area_.isEmpty())
        area_ = QRect(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);

    region_ = xcb_generate_id(connection_);
    xcb_xfixes_create_region(connection_, region_, 0, nullptr);
    damage_ = xcb_generate_id(connection_);
    xcb_void_cookie_t created =
        xcb_damage_create_checked(connection_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    if (XcbReply<xcb_generic_error_t> error{xcb_request_check(connection_, created)}) {
        // The server refused this ID, so it is cleared to keep close from destroying an object
        // that does not exist.
        damage_ = 0;
        close();
        return false;
    }
    // Makes the first wait count the whole area as changed, so a caller gets a first result
    // without waiting for something to move.
    initialDamage_ = true;
    return true;
}

QRect X11DamageWatcher::displayArea(DisplayID displayID) const
{
    // A monitor names the part of the root window a screen covers; an output
    // without monitors is found through its CRTC.
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
    if (monitors) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* monitor = it.data;
            // Only a monitor's first output is compared; an ID listed later in a monitor is looked
            // up through its CRTC below.
            if (xcb_randr_monitor_info_outputs_length(monitor) > 0
                && xcb_randr_monitor_info_outputs(monitor)[0] == displayID)
                return QRect(monitor->x, monitor->y, monitor->width, monitor->height);
        }
    }
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
        connection_, xcb_randr_get_output_info(connection_, displayID, XCB_CURRENT_TIME), &error));
    std::free(error);
    if (!output || output->crtc == XCB_NONE)
        return {};
    error = nullptr;
    XcbReply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
        connection_, xcb_randr_get_crtc_info(connection_, output->crtc, XCB_CURRENT_TIME), &error));
    std::free(error);
    if (!crtc)
        return {};
    return QRect(crtc->x, crtc->y, crtc->width, crtc->height);
}

QRegion X11DamageWatcher::takeDamage()
{
    // Empties the damage (so the server reports the next change) and hands
    // over what had changed.
    xcb_damage_subtract(connection_, damage_, XCB_NONE, region_);
    XcbReply<xcb_xfixes_fetch_region_reply_t> changed(
        xcb_xfixes_fetch_region_reply(connection_, xcb_xfixes_fetch_region(connection_, region_), nullptr));
    QRegion inArea;
    if (!changed)
        return inArea;
    const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(changed.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(changed.get());
    // Each rectangle is clipped to the display. With an area of 1920x1080 at x 1920, a change 200
    // wide at x 1800 counts only from 1920 to 1999, 80 pixels.
    for (int i = 0; i < count; ++i)
        inArea += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height) & area_;
    return inArea;
}

void X11DamageWatcher::waitForInput(int ms) const
{
    // poll skips an entry whose descriptor is negative, so a lost connection leaves only the wake
    // pipe to watch instead of ending the wait at once.
    pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {-1, 0, 0}};
    if (connection_ && !xcb_connection_has_error(connection_))
        fds[1] = {xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(fds, 2, ms);
}

bool X11DamageWatcher::waitForDamage(std::chrono::milliseconds timeout)
{
    return waitUntil(timeout, [](const QRegion& changed) { return !changed.isEmpty(); });
}

bool X11DamageWatcher::waitForDamageCovering(std::chrono::milliseconds timeout)
{
    const QRegion whole(area_);
    // Partial changes add up within one call: on a 1920x1080 area, a change of the top 540 rows
    // leaves the lower half uncovered, and the wait goes on until that has changed too.
    return waitUntil(timeout, [&whole](const QRegion& changed) { return (whole - changed).isEmpty(); });
}

bool X11DamageWatcher::waitUntil(std::chrono::milliseconds timeout, const std::function<bool(const QRegion&)>& done)
{
    using Clock = std::chrono::steady_clock;
    // A fixed deadline keeps wakeups from extending the wait: with 100 ms given and a wakeup after
    // 30, the next poll gets at most 70.
    const Clock::time_point deadline = Clock::now() + timeout;
    QRegion changed;
    while (!interrupted_) {
        if (!connection_ || xcb_connection_has_error(connection_)) {
            // A lost server changes nothing any more; wait out the time so the
            // caller does not spin.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() > 0)
                waitForInput(int(left.count()));
            return false;
        }
        // The exchange clears the flag, so this happens once per start. Emptying the old damage
        // matters because the server reports only the step from empty to non-empty.
        if (std::exchange(initialDamage_, false)) {
            takeDamage();  // what came before the watch
            changed += area_;
        }
        bool notified = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == damageEventBase_ + XCB_DAMAGE_NOTIFY)
                notified = true;
            std::free(event);
        }
        // One take is enough for several notices, as the region gathers all changes up to the
        // subtract.
        if (notified)
            changed += takeDamage();
        if (done(changed))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast rounds down, so less than one millisecond left counts as time up rather than
        // polling with zero.
        if (left.count() <= 0)
            return false;
        // Events already read into xcb's queue were taken above, so poll()
        // only has to watch the socket for new ones.
        waitForInput(int(left.count()));
    }
    return false;
}

void X11DamageWatcher::interrupt()
{
    // The flag is set before the byte is written, so a woken waiter finds it true. The byte is not
    // read back, so a poll entered just after the flag was checked also returns at once.
    interrupted_ = true;
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakePipe_[1], &byte, 1);
    }
}
