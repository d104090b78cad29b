#pragma once

#include "Platform/DamageWatcher.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Test double of DamageWatcher: reports a change whenever the test calls
// damage(), and can refuse to start.
class FakeDamageWatcher : public DamageWatcher {
public:
    explicit FakeDamageWatcher(bool startSucceeds = true) : startSucceeds_(startSucceeds) {}

    bool start(DisplayID displayID) override;
    bool waitForDamage(std::chrono::milliseconds timeout) override;
    void interrupt() override;

    // Marks the display as changed, as a window moving on it would.
    void damage();
    DisplayID watchedDisplay() const { return displayID_; }
    int waits() const { return waits_; }

private:
    bool startSucceeds_;
    std::atomic<DisplayID> displayID_{0};
    std::atomic<int> waits_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool damaged_ = false;
    bool interrupted_ = false;
};
