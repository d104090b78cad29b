#pragma once

#include "Platform/CompositorDetector.h"

// Answers whatever the test sets, and tells its watchers at once when the
// answer changes, as the display does when a compositor starts or stops.
class FakeCompositorDetector : public CompositorDetector {
public:
    explicit FakeCompositorDetector(bool compositing = false) : compositing_(compositing) {}
    bool isCompositing() const override { return compositing_; }
    void setCompositing(bool compositing)
    {
        if (compositing_ == compositing)
            return;
        compositing_ = compositing;
        notifyChanged();
    }

private:
    bool compositing_;
};
