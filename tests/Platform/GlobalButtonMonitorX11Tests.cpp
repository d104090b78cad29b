// Presses anywhere on the desktop, seen the way the program sees them when a
// mode must end on a click outside its windows.
#include "Platform/X11GlobalButtonMonitor.h"
#include "support/TestEnvironment.h"
#include "support/FakeGlobalButtonMonitor.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct Press {
    Qt::MouseButton button;
    QPoint position;
    bool onOwnWindow;
};

void clickAt(QPoint position, int button)
{
    TestEnvironment::runProgram("xdotool", {"mousemove", "--sync", QString::number(position.x()),
                                            QString::number(position.y()), "click", QString::number(button)});
}

}  // namespace

TEST(GlobalButtonMonitorX11, ReportsPressesOnTheDesktopAndOnOurWindowsOnlyWhileWatched)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    X11GlobalButtonMonitor monitor;
    QList<Press> presses;
    QObject::connect(&monitor, &GlobalButtonMonitor::buttonPressed, &monitor,
                     [&](Qt::MouseButton button, QPoint position, bool own) { presses.append({button, position, own}); });

    QWidget own;
    own.setWindowTitle("own window");
    own.setGeometry(700, 400, 300, 200);
    own.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return own.isVisible() && own.windowHandle()->isExposed(); }));

    monitor.retain();
    clickAt({250, 300}, 1);  // the bare desktop
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses[0].button, Qt::LeftButton);
    EXPECT_EQ(presses[0].position, QPoint(250, 300));
    EXPECT_FALSE(presses[0].onOwnWindow);

    const QPoint inside = own.mapToGlobal(QPoint(150, 100));
    clickAt(inside, 3);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return presses.size() == 2; }));
    EXPECT_EQ(presses[1].button, Qt::RightButton);
    EXPECT_EQ(presses[1].position, inside);
    EXPECT_TRUE(presses[1].onOwnWindow);

    // Unwatched presses are not reported. The press after watching again is the
    // barrier: X delivers in order, so a stray report would arrive before it.
    monitor.release();
    clickAt({260, 310}, 1);
    monitor.retain();
    clickAt({270, 320}, 2);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return presses.size() >= 3; }));
    EXPECT_EQ(presses.size(), 3);
    EXPECT_EQ(presses[2].button, Qt::MiddleButton);
    EXPECT_EQ(presses[2].position, QPoint(270, 320));
    monitor.release();
}

TEST(GlobalButtonMonitor, WatchesAreCountedAndUnbalancedReleasesAreHarmless)
{
    FakeGlobalButtonMonitor monitor;
    int presses = 0;
    QObject::connect(&monitor, &GlobalButtonMonitor::buttonPressed, &monitor, [&] { ++presses; });
    monitor.release();
    monitor.retain();
    monitor.retain();
    monitor.release();
    monitor.press(Qt::LeftButton, {1, 1});
    EXPECT_EQ(presses, 1);
    monitor.release();
    monitor.press(Qt::LeftButton, {1, 1});
    EXPECT_EQ(presses, 1);
}
