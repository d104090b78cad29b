#pragma once

#include "Platform/DamageWatcher.h"

#include <QRect>
#include <QRegion>

#include <atomic>
#include <cstdint>
#include <functional>

struct xcb_connection_t;

// Watches the root window with the Damage extension on an X connection of its
// own, so that the waiting thread never shares Qt's connection or event loop.
// Damage is asked to report only when the changed region becomes non-empty;
// each change is taken with DamageSubtract into an XFixes region, whose
// rectangles are tested against the display's part of the root window (from
// RandR), so a change on another monitor does not count.
class X11DamageWatcher : public DamageWatcher {
public:
    X11DamageWatcher();
    ~X11DamageWatcher() override;

    X11DamageWatcher(const X11DamageWatcher&) = delete;
    X11DamageWatcher& operator=(const X11DamageWatcher&) = delete;

    bool start(DisplayID displayID) override;
    bool waitForDamage(std::chrono::milliseconds timeout) override;
    bool waitForDamageCovering(std::chrono::milliseconds timeout) override;
    void interrupt() override;

    // The display's rectangle of the root window; the whole root when the
    // display is not a RandR output; empty while not started.
    QRect watchedArea() const { return area_; }

private:
    void close();
    QRect displayArea(DisplayID displayID) const;
    // Empties the damage and hands over what had changed inside the area.
    QRegion takeDamage();
    // Waits for changes until `done` holds for what changed since the call began.
    bool waitUntil(std::chrono::milliseconds timeout, const std::function<bool(const QRegion&)>& done);
    // Blocks on the X connection and the wake pipe for at most `ms`.
    void waitForInput(int ms) const;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint8_t damageEventBase_ = 0;
    std::uint32_t damage_ = 0;
    std::uint32_t region_ = 0;
    QRect area_;
    bool initialDamage_ = false;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> interrupted_{false};
};
