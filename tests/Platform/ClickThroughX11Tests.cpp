// Click-through on a real desktop with a reparenting window manager: a click
// on a window that passes input through reaches the window below it.
#include "Platform/X11ClickThrough.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QMouseEvent>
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

