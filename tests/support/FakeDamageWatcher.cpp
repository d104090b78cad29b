/*
 * Keeps a single flag that damage() raises and a successful waitForDamage() lowers, so several
 * changes between two waits are reported as one. An interruption lasts: no method here takes it
 * back.
 */
#include "support/FakeDamageWatcher.h"

bool FakeDamageWatcher::start(DisplayID displayID)
{
    displayID_ = displayID;
    if (!startSucceeds_)
        return false;
    std::scoped_lock lock(mutex_);
    damaged_ = true;  // like a fresh watch on the server
    return true;
}

bool FakeDamageWatcher::waitForDamage(std::chrono::milliseconds timeout)
{
    ++waits_;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, timeout, [this] { return damaged_ || interrupted_; });
    // An interruption wins over waiting damage, which then stays marked.
    if (interrupted_ || !damaged_)
        return false;
    damaged_ = false;
    return true;
}

void FakeDamageWatcher::interrupt()
{
    {
        std::scoped_lock lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

void FakeDamageWatcher::damage()
{
    {
        std::scoped_lock lock(mutex_);
        damaged_ = true;
    }
    wake_.notify_all();
}
