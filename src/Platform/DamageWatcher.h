#pragma once

#include "Platform/GlobalGeometry.h"

#include <chrono>
#include <memory>

// Tells whether what a display shows has changed, so that a stream of frames
// grabs only after a change and an idle screen costs nothing. The real watcher
// asks the X server's Damage extension about the display's part of the root
// window; tests use FakeDamageWatcher.
//
// One thread waits (the stream's); interrupt() may come from any thread.
class DamageWatcher {
public:
    virtual ~DamageWatcher();

    // Begins watching the display; false when changes cannot be reported
    // (no X server, no Damage extension). A fresh watch counts the whole
    // display as changed, so the first wait returns at once.
    virtual bool start(DisplayID displayID) = 0;

    // Blocks until the display has changed since the previous call (true), or
    // until `timeout` passes or interrupt() is called (false). Returning true
    // forgets the change, so the next call waits for a new one.
    virtual bool waitForDamage(std::chrono::milliseconds timeout) = 0;

    // Blocks until the changes since the previous wait together cover the
    // whole display (true), or until `timeout` passes or interrupt() is called
    // (false): a compositor has repainted all of it, as it does once a window
    // that covered the display is gone. A change to part of it alone (a
    // frame the compositor had begun before) does not count.
    virtual bool waitForDamageCovering(std::chrono::milliseconds timeout) { return waitForDamage(timeout); }

    // Ends a waitForDamage() early; later waits return false at once.
    virtual void interrupt() = 0;

    // The X server's watcher, on a connection of its own.
    static std::unique_ptr<DamageWatcher> create();
};
