// Click-through on a real desktop with a reparenting window manager: a click
// on a window that passes input through reaches the window below it.
#include "Platform/X11ClickThrough.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class PressCounter : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool shown(QWidget& widget)
{
    return TestEnvironment::waitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); });
}

using XTools::clickAt;

// Where the X server has the window's top-left corner now.
QPoint serverPosition(const QWidget& window)
{
    const QString info = QString::fromUtf8(
        TestEnvironment::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())}));
    const auto number = [&](const char* label) {
        const auto match = QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QPoint(number("Absolute upper-left X"), number("Absolute upper-left Y"));
}

}  // namespace

TEST(ClickThroughX11, ClicksPassToTheWindowBelowOnlyWhileOn)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    PressCounter below;
    below.setGeometry(200, 200, 500, 400);
    below.show();
    ASSERT_TRUE(shown(below));

    PressCounter above(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    above.setGeometry(300, 300, 200, 150);
    above.show();
    ASSERT_TRUE(shown(above));
    // Both windows under the same point, whatever the window manager placed.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        return below.geometry().contains(above.geometry().center());
    }));
    const QPoint centre = above.geometry().center();

    ASSERT_TRUE(clickAt(centre));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return above.presses == 1; }));
    EXPECT_EQ(below.presses, 0);

    X11ClickThrough clickThrough;
    clickThrough.setClickThrough(above.windowHandle(), true);
    EXPECT_TRUE(above.isVisible());
    ASSERT_TRUE(clickAt(centre));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return below.presses == 1; }));
    EXPECT_EQ(above.presses, 1);

    // Still passes through after the window is resized.
    above.resize(220, 160);
    TestEnvironment::waitFor([&] { return above.size() == QSize(220, 160); });
    ASSERT_TRUE(clickAt(centre));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return below.presses == 2; }));
    EXPECT_EQ(above.presses, 1);

    // And after it is hidden and shown again, in the new frame the window
    // manager makes for it.
    above.hide();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !above.windowHandle()->isExposed(); }));
    above.show();
    ASSERT_TRUE(shown(above));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return above.geometry().contains(centre); }));
    ASSERT_TRUE(clickAt(centre));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return below.presses == 3; }));
    EXPECT_EQ(above.presses, 1);

    clickThrough.setClickThrough(above.windowHandle(), false);
    ASSERT_TRUE(clickAt(centre));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return above.presses == 2; }));
    EXPECT_EQ(below.presses, 3);
}


// A window limited to an input area (a pinned capture's clear shadow margin
// lets clicks through) that moves inside its frame, as it does when the
// window manager adds or takes away its title bar: the frame's part of the
// area moves with it. Four clicks each time: just inside the area at two
// opposite corners reach the window, just outside them the window below.
TEST(ClickThroughX11, AnInputAreaStaysOverTheWindowWhenItMovesInsideItsFrame)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    PressCounter below;
    below.setGeometry(150, 150, 700, 600);
    below.show();
    ASSERT_TRUE(shown(below));

    PressCounter above(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    above.setGeometry(300, 300, 300, 200);
    above.show();
    ASSERT_TRUE(shown(above));
    const QRect area(30, 30, 240, 140);  // in the window
    X11ClickThrough clickThrough;
    clickThrough.setInputArea(above.windowHandle(), area);

    const auto titleBar = [&] {
        const QString extents = QString::fromUtf8(TestEnvironment::runProgram(
            QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(above.winId()), QStringLiteral("_NET_FRAME_EXTENTS")}));
        const QStringList sides = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        return sides.size() == 4 ? sides[2].trimmed().toInt() : -1;
    };
    const auto expectClicksFollowTheArea = [&](const char* when) {
        SCOPED_TRACE(when);
        const struct {
            QPoint at;  // in the window
            bool reachesWindow;
        } clicks[] = {
            {area.topLeft() + QPoint(4, 4), true},
            {area.bottomRight() - QPoint(4, 4), true},
            {area.topLeft() - QPoint(6, 6), false},
            {area.bottomRight() + QPoint(6, 6), false},
        };
        for (const auto& click : clicks) {
            const int aboveBefore = above.presses, belowBefore = below.presses;
            ASSERT_TRUE(clickAt(above.mapToGlobal(click.at)));
            const bool reached = TestEnvironment::waitFor(
                [&] { return (click.reachesWindow ? above.presses : below.presses) > (click.reachesWindow ? aboveBefore : belowBefore); });
            EXPECT_TRUE(reached) << "a click at " << click.at.x() << "," << click.at.y() << " of the window reached "
                                 << (click.reachesWindow ? "the window below" : "nothing below, or the window");
            if (click.reachesWindow)
                EXPECT_EQ(below.presses, belowBefore) << "at " << click.at.x() << "," << click.at.y();
            else
                EXPECT_EQ(above.presses, aboveBefore) << "at " << click.at.x() << "," << click.at.y();
        }
    };

    // Clicks go where the server has the window, once we know it too.
    const auto placed = [&] { return above.windowHandle()->isExposed() && serverPosition(above) == above.geometry().topLeft(); };
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return titleBar() > 0 && placed(); })) << "the window manager gave it no title bar";
    expectClicksFollowTheArea("with a title bar");

    // Without the title bar the window moves up to the frame's top-left.
    above.windowHandle()->setFlag(Qt::FramelessWindowHint, true);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return titleBar() == 0 && placed(); }))
        << "the window manager kept its title bar";
    expectClicksFollowTheArea("its title bar taken away");

    // And back down when the title bar comes back.
    above.windowHandle()->setFlag(Qt::FramelessWindowHint, false);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return titleBar() > 0 && placed(); }))
        << "the window manager gave it no title bar again";
    expectClicksFollowTheArea("its title bar given back");
}
