#pragma once

#include "Platform/FreeProcessors.h"

#include <algorithm>

// Free processors as a test sets them, whatever else the machine runs:
// `count` of those the process may use, or all of them (0).
class FixedFreeProcessors : public FreeProcessors {
public:
    explicit FixedFreeProcessors(int count = 0) : count_(count) {}

    int count() override { return count_ > 0 ? std::min(count_, usable()) : usable(); }
    void restart() override {}

private:
    int count_;
};
