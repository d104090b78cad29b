#include "Platform/CoveringFrame.h"
#include "Platform/Desktop.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

// Readable failure messages for the geometry types.
void PrintTo(const GlobalRect& r, std::ostream* os)
{
    *os << "GlobalRect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
void PrintTo(const GlobalPoint& p, std::ostream* os) { *os << "GlobalPoint(" << p.x << ", " << p.y << ")"; }

namespace {

Desktop::QtScreen qtScreen(DisplayID id, QRectF geometry, QRectF available = {})
{
    return {id, geometry, available, 1.0, QStringLiteral("screen-%1").arg(id)};
}

}  // namespace

TEST(Desktop, PrimaryScreenAwayFromQtOriginConvertsBothWays)
{
    // A primary screen whose Qt geometry does not start at (0, 0), as after
    // a monitor to its left or above it was arranged first.
    Desktop desktop({qtScreen(7, QRectF(100, 50, 1920, 1080), QRectF(100, 74, 1920, 1056))});

    EXPECT_EQ(desktop.toQt(GlobalPoint{0, 0}), QPointF(100, 1130));
    EXPECT_EQ(desktop.toQt(GlobalPoint{10, 1080}), QPointF(110, 50));
    EXPECT_EQ(desktop.fromQt(QPointF(100, 1130)), (GlobalPoint{0, 0}));

    const GlobalRect rect(10, 20, 200, 100);
    EXPECT_EQ(desktop.toQt(rect), QRectF(110, 50 + 1080 - 120, 200, 100));
    EXPECT_EQ(desktop.fromQt(desktop.toQt(rect)), rect);

    // The primary screen's own frame is at the global origin; its visible
    // frame loses the 24-point panel at the top.
    const auto primary = desktop.primaryScreen();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->frame, GlobalRect(0, 0, 1920, 1080));
    EXPECT_EQ(primary->visibleFrame, GlobalRect(0, 0, 1920, 1056));
    EXPECT_EQ(primary->qtGeometry, QRectF(100, 50, 1920, 1080));

    // Display-services space is y-down from the primary screen's top-left.
    EXPECT_EQ(desktop.toDisplaySpace(GlobalPoint{30, 1000}), QPointF(30, 80));
    EXPECT_EQ(desktop.fromDisplaySpace(QPointF(30, 80)), (GlobalPoint{30, 1000}));
}

TEST(Desktop, SecondScreenFramesFollowThePrimaryScreen)
{
    struct Case {
        const char* arrangement;
        QRectF secondQt;
        GlobalRect expectedFrame;
    };
    const Case cases[] = {
        {"right, top edges aligned", QRectF(1920, 0, 1280, 1024), GlobalRect(1920, 56, 1280, 1024)},
        {"right, raised by 200", QRectF(1920, -200, 1280, 1024), GlobalRect(1920, 256, 1280, 1024)},
        {"left", QRectF(-1280, 0, 1280, 1024), GlobalRect(-1280, 56, 1280, 1024)},
        {"above", QRectF(0, -1080, 1920, 1080), GlobalRect(0, 1080, 1920, 1080)},
        {"below", QRectF(0, 1080, 1920, 1080), GlobalRect(0, -1080, 1920, 1080)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrangement);
        Desktop desktop({qtScreen(1, QRectF(0, 0, 1920, 1080)), qtScreen(2, c.secondQt)});
        const auto second = desktop.screenFor(2);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->frame, c.expectedFrame);
        EXPECT_EQ(desktop.toQt(second->frame), c.secondQt);
        // A point inside the second screen maps to the same Qt pixel both ways.
        const GlobalPoint inside{c.expectedFrame.x + 10, c.expectedFrame.y + 10};
        EXPECT_EQ(desktop.toQt(inside), QPointF(c.secondQt.x() + 10, c.secondQt.bottom() - 10));
        EXPECT_EQ(desktop.screenContaining(inside)->displayID, 2u);
    }
}

TEST(Desktop, ScreenContainingUsesToleranceThenTheNearestScreen)
{
    // Two screens side by side; the right one is shorter and sits at the bottom.
    Desktop desktop({qtScreen(1, QRectF(0, 0, 1920, 1080)), qtScreen(2, QRectF(1920, 280, 1280, 800))});
    struct Case {
        GlobalPoint point;
        double tolerance;
        std::optional<DisplayID> expected;
    };
    const Case cases[] = {
        {{100, 100}, 1.0, 1},
        {{2000, 100}, 1.0, 2},
        {{1920, 100}, 1.0, 1},   // shared edge: the first grown frame holds it
        {{1920, 100}, 0.0, 2},   // half-open without tolerance: right edge is outside
        {{3200.5, 100}, 1.0, 2}, // just beyond the outer edge, inside the grown frame
        {{3250, 100}, 1.0, 2},   // far beyond: nearest screen
        {{-0.5, -0.5}, 1.0, 1},
        {{-40, 500}, 1.0, 1},
        {{2500, 1000}, 1.0, 2},  // above the short right screen: dy 200 beats dx 580 to the tall one
        {{2000, 880}, 1.0, 1},   // 80 from both screens: the first in the list wins the tie
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.point.x << ", " << c.point.y << ") tolerance " << c.tolerance);
        const auto screen = desktop.screenContaining(c.point, c.tolerance);
        ASSERT_EQ(screen.has_value(), c.expected.has_value());
        EXPECT_EQ(screen->displayID, *c.expected);
    }
}

TEST(Desktop, NoScreensMeansNoLookupsAndEmptyResults)
{
    Desktop desktop(QList<Desktop::QtScreen>{});
    EXPECT_FALSE(desktop.primaryScreen());
    EXPECT_FALSE(desktop.screenContaining(GlobalPoint{0, 0}));
    EXPECT_FALSE(desktop.screenFor(1));
    EXPECT_EQ(desktop.qtScreen(1), nullptr);
}

TEST(Desktop, ScreenForFindsTheFirstMatchingDisplayAndScreenChangesAreAnnounced)
{
    Desktop desktop({qtScreen(10, QRectF(0, 0, 800, 600)), qtScreen(20, QRectF(800, 0, 800, 600))});
    EXPECT_EQ(desktop.screenFor(20)->frame, GlobalRect(800, 0, 800, 600));
    EXPECT_FALSE(desktop.screenFor(30));

    QSignalSpy changed(&desktop, &Desktop::screensChanged);
    desktop.setScreens({qtScreen(10, QRectF(0, 0, 800, 600))});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(desktop.screenFor(20));
    // A point on the screen that went away now finds the remaining one.
    ASSERT_TRUE(desktop.screenContaining(GlobalPoint{1000, 300}));
    EXPECT_EQ(desktop.screenContaining(GlobalPoint{1000, 300})->displayID, 10u);
}

TEST(Desktop, SetFrameRoundsOnceAndFrameReadsBack)
{
    Desktop desktop({qtScreen(1, QRectF(0, 0, 1920, 1080))});
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);

    // Origin and size round separately, so moving by a fraction keeps the size.
    desktop.setFrame(&window, GlobalRect(10.4, 20.6, 100.5, 50.4));
    EXPECT_EQ(window.geometry(), QRect(10, 1080 - 71, 101, 50));
    EXPECT_EQ(desktop.frame(&window), GlobalRect(10, 21, 101, 50));

    desktop.setFrame(&window, GlobalRect(10.6, 20.2, 100.5, 50.4));
    EXPECT_EQ(window.geometry().size(), QSize(101, 50));
}

// A frame between whole points (an odd device pixel on a doubled screen) is
// covered, not rounded: the window reaches to the whole points around it and
// the frame's place inside is told, so its content keeps its device pixels.
TEST(CoveringFrame, KeepsTheFramesOwnPlaceInside)
{
    Desktop desktop({qtScreen(1, QRectF(0, 0, 960, 540))});
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    // In Qt's y-down points; device pixels are twice these.
    const struct {
        const char* edges;
        QRectF wanted;
        QRect window;
        QRectF inside;
    } cases[] = {
        {"odd left and top, odd size", QRectF(105.5, 105.5, 100.5, 75.5), QRect(105, 105, 101, 76),
         QRectF(0.5, 0.5, 100.5, 75.5)},
        {"even left and top, odd size", QRectF(225, 106, 100.5, 75.5), QRect(225, 106, 101, 76),
         QRectF(0, 0, 100.5, 75.5)},
        {"odd left and top, even size", QRectF(105.5, 200.5, 100, 75), QRect(105, 200, 101, 76),
         QRectF(0.5, 0.5, 100, 75)},
        {"whole points", QRectF(10, 20, 100, 50), QRect(10, 20, 100, 50), QRectF(0, 0, 100, 50)},
        {"crumbs of arithmetic", QRectF(10.0000001, 19.9999999, 99.9999998, 50.0000001), QRect(10, 20, 100, 50),
         QRectF(0, 0, 100, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edges);
        const QRectF inside = CoveringFrame::apply(desktop, &window, desktop.fromQt(c.wanted));
        EXPECT_EQ(window.geometry(), c.window);
        EXPECT_NEAR(inside.x(), c.inside.x(), 1e-6);
        EXPECT_NEAR(inside.y(), c.inside.y(), 1e-6);
        EXPECT_NEAR(inside.width(), c.inside.width(), 1e-6);
        EXPECT_NEAR(inside.height(), c.inside.height(), 1e-6);
    }
}

TEST(Desktop, PointerOverrideIsReportedInGlobalPoints)
{
    Desktop desktop({qtScreen(1, QRectF(0, 0, 1920, 1080))});
    desktop.overridePointerLocation(GlobalPoint{12, 34});
    EXPECT_EQ(desktop.pointerLocation(), (GlobalPoint{12, 34}));
    desktop.overridePointerLocation(std::nullopt);
    EXPECT_EQ(desktop.pointerLocation(), (GlobalPoint{0, 0}));
}

TEST(GlobalRect, HalfOpenContainmentAndConveniences)
{
    const GlobalRect rect(10, 20, 100, 50);
    EXPECT_TRUE(rect.contains({10, 20}));
    EXPECT_FALSE(rect.contains({110, 20}));
    EXPECT_FALSE(rect.contains({10, 70}));
    EXPECT_TRUE(rect.contains({109.999, 69.999}));
    EXPECT_FALSE(GlobalRect(0, 0, 0, 10).contains({0, 0}));

    EXPECT_EQ(rect.center(), (GlobalPoint{60, 45}));
    EXPECT_EQ(rect.scaled(2), GlobalRect(10, 20, 200, 100));
    EXPECT_EQ(GlobalRect(10, 20, -100, 50).scaled(0.5), GlobalRect(10, 20, 50, 25));
    EXPECT_EQ(rect.grownBy(1), GlobalRect(9, 19, 102, 52));
    EXPECT_EQ(rect.intersected(GlobalRect(100, 60, 50, 50)), GlobalRect(100, 60, 10, 10));
    EXPECT_TRUE(rect.intersected(GlobalRect(110, 20, 5, 5)).isEmpty());
}

TEST(Desktop, SharedDesktopWithoutRandrStillNamesItsScreens)
{
    // The offscreen platform has no RandR: identifiers come from the screen
    // names, are never zero and stay the same between look-ups.
    const QList<DesktopScreen> screens = Desktop::shared().screens();
    ASSERT_FALSE(screens.isEmpty());
    EXPECT_NE(screens.first().displayID, 0u);
    EXPECT_EQ(Desktop::shared().screens().first().displayID, screens.first().displayID);
    EXPECT_EQ(screens.first().frame.origin(), (GlobalPoint{0, 0}));
    EXPECT_NE(Desktop::shared().qtScreen(screens.first().displayID), nullptr);
}
