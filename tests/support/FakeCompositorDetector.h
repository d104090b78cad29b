#pragma once

#include "Platform/CompositorDetector.h"

// Answers whatever the test sets.
class FakeCompositorDetector : public CompositorDetector {
public:
    explicit FakeCompositorDetector(bool compositing = false) : compositing_(compositing) {}
    bool isCompositing() const override { return compositing_; }
    void setCompositing(bool compositing) { compositing_ = compositing; }

private:
    bool compositing_;
};
