// Proves the real-desktop harness: a window mapped on the X server is drawn,
// the screen can be grabbed, and xdotool can find and click it.
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
class ClickCounter : public QWidget {
public:
    int clicks = 0;
protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};
}

TEST(DesktopHarness, RealWindowIsShownGrabbedAndClicked)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";

    ClickCounter window;
    window.setWindowTitle("pelloquin-harness-window");
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0, 200, 0));
    window.setPalette(palette);
    window.setGeometry(200, 200, 160, 120);
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QPoint centre = window.mapToGlobal(window.rect().center());
        const QImage grab = screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
        return grab.pixelColor(0, 0) == QColor(0, 200, 0);
    }));

    const QPoint centre = window.mapToGlobal(window.rect().center());
    bool ok = false;
    TestEnvironment::runProgram("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return window.clicks == 1; }));
}
