#pragma once

#include "support/RealPanel.h"

#include <gtest/gtest.h>

#include <memory>

// A test program's desktop with xfce4-panel along the top and down the
// right edge, each reserving its strip, for every test of the program:
// windows placed by the whole screen instead of its work area lie over the
// panels. Registered once per program, at namespace scope:
//   const auto* const panel = ::testing::AddGlobalTestEnvironment(new PanelAtTopAndRight);
// A run of the same program started by one of its tests (at another scale)
// shares its parent's desktop and panel and starts none of its own.
class PanelAtTopAndRight : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<RealPanel> panel_;
};
