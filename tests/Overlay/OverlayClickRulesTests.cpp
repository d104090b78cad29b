#include "Overlay/OverlayClickRules.h"
#include "Overlay/OverlayClickTracker.h"

#include <gtest/gtest.h>

namespace {

using Click = OverlayClickRules::ClickAction;
using Double = OverlayClickRules::DoubleClickAction;

OverlayClickRules::State state(QString behavior, bool locked = false)
{
    OverlayClickRules::State s;
    s.closeClickBehavior = std::move(behavior);
    s.locked = locked;
    return s;
}

TEST(OverlayClickRules, MoveModeTable)
{
    struct Case { QString behavior; bool locked; Click click; Double emptyDouble; };
    const Case cases[] = {
        {"single", false, Click::RequestClose, Double::ToggleZoom},
        {"single", true, Click::None, Double::ToggleZoom},
        {"double", false, Click::None, Double::RequestClose},
        {"double", true, Click::None, Double::None},
        {"sometimes", false, Click::None, Double::ToggleZoom},
        {"", false, Click::None, Double::ToggleZoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behavior.toStdString() + (c.locked ? " locked" : ""));
        EXPECT_EQ(OverlayClickRules::click(state(c.behavior, c.locked)), c.click);
        EXPECT_EQ(OverlayClickRules::doubleClick(state(c.behavior, c.locked), false), c.emptyDouble);
        // A text annotation under the pointer is edited whatever the preference or lock.
        EXPECT_EQ(OverlayClickRules::doubleClick(state(c.behavior, c.locked), true), Double::EditText);
    }
}

TEST(OverlayClickRules, ToolsSamplingAndCropModeWin)
{
    for (const QString& behavior : {QString("single"), QString("double")}) {
        auto withTool = state(behavior);
        withTool.toolSelected = true;
        EXPECT_EQ(OverlayClickRules::click(withTool), Click::None);
        EXPECT_EQ(OverlayClickRules::doubleClick(withTool, true), Double::None);
        EXPECT_EQ(OverlayClickRules::doubleClick(withTool, false), Double::None);

        auto sampling = state(behavior);
        sampling.anySamplingActive = true;
        sampling.cropMode = true;
        EXPECT_EQ(OverlayClickRules::click(sampling), Click::None);
        EXPECT_EQ(OverlayClickRules::doubleClick(sampling, true), Double::None);

        auto crop = state(behavior, true);
        crop.cropMode = true;
        crop.toolSelected = true;
        EXPECT_EQ(OverlayClickRules::click(crop), Click::EndCropMode);
    }
}

TEST(OverlayClickTracker, CountsClicksAndRefusesDrags)
{
    OverlayClickTracker tracker(400, 10);

    // A plain click, then a second one nearby in time: a double click.
    EXPECT_EQ(tracker.press({100, 100}, 1000), 1);
    EXPECT_EQ(tracker.release({101, 100}).clickCount, 1);
    EXPECT_EQ(tracker.press({102, 101}, 1200), 2);
    EXPECT_EQ(tracker.release({102, 101}).clickCount, 2);
    EXPECT_EQ(tracker.press({102, 101}, 1400), 3);
    EXPECT_EQ(tracker.release({102, 101}).clickCount, 3);

    // Too late for a double click.
    EXPECT_EQ(tracker.press({102, 101}, 5000), 1);
    EXPECT_EQ(tracker.release({102, 101}).clickCount, 1);

    // A move beyond the drag distance, even one that comes back, is no click.
    tracker.press({200, 200}, 9000);
    tracker.move({260, 230});
    EXPECT_EQ(tracker.release({200, 201}).clickCount, 0);
    // Nor is the next press part of a double click with the drag.
    EXPECT_EQ(tracker.press({200, 201}, 9100), 1);
    EXPECT_EQ(tracker.release({200, 201}).clickCount, 1);

    // Within the drag distance it is still a click, unless the press became a gesture.
    tracker.press({300, 300}, 20000);
    EXPECT_EQ(tracker.release({308, 305}).clickCount, 1);
    tracker.press({300, 300}, 30000);
    tracker.markGesture();
    EXPECT_EQ(tracker.release({300, 300}).clickCount, 0);

    // A release without a press (the press went elsewhere) is no click.
    EXPECT_EQ(tracker.release({0, 0}).clickCount, 0);
}

}  // namespace
