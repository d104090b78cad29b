// A window taller than a small screen shown at 2x (1366x768 pixels, 683x384
// points) keeps its title bar on the screen, by which the user moves it, and
// gives up no more of its bottom than the title bar takes: the window
// manager draws its frame in the screen's own pixels, not in our points.
// Checked through the window manager's real frame (openbox), beside a panel
// along the top of the screen and one down its right edge: the title bar
// stays below the top one.
#include "UI/WindowPlacement.h"
#include "support/PanelAtTopAndRight.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Every window of this program is drawn at 2x; set before the application
// starts, as a user's desktop sets it.
const bool scaledTwice = qputenv("QT_SCALE_FACTOR", "2");

[[maybe_unused]] const ::testing::Environment* const panel = ::testing::AddGlobalTestEnvironment(new PanelAtTopAndRight);

struct Framed {
    QRect client;  // device pixels
    int titleBar = 0;
};

// The window's place and the height of the title bar the window manager put
// above it, both in the screen's pixels; no title bar until it framed it.
Framed framedOf(QWidget& window)
{
    const QString id = QString::number(window.winId());
    const QString info = QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
    const auto number = [&](const char* label) {
        const auto match = QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    Framed framed{QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"))};
    const QString extents = QString::fromUtf8(
        TestEnvironment::runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}));
    const QStringList sides = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (sides.size() == 4)
        framed.titleBar = sides[2].trimmed().toInt();
    return framed;
}

struct Case {
    const char* name;
    // Places the window (shown or not) the way the program does.
    std::function<void(QWidget&)> place;
};

}  // namespace

TEST(WindowPlacementAt2x, AWindowTallerThanASmallScreenKeepsItsTitleBarOnTheScreen)
{
    ASSERT_TRUE(scaledTwice);
    XTools::ScreenSize small(QSize(1366, 768));
    ASSERT_TRUE(small.ok()) << "the screen could not be made 1366x768";
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    const int scale = 2;
    // The area the panels leave free, as the window manager has it, once the
    // program sees it too.
    QRect free;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        free = XTools::workArea();
        const QRect available = screen->availableGeometry();
        return free.top() > 0 && QRect(available.topLeft() * scale, available.size() * scale) == free;
    }, std::chrono::seconds(20))) << "the program did not see the small screen's work area";
    const Case cases[] = {
        // Centred at the size it has (the Settings window).
        {"centred", [](QWidget& window) { WindowPlacement::centreWholeOnPointerScreen(&window); }},
        // Shown near the bottom, then grown past the screen (a taller pane).
        {"grown", [](QWidget& window) {
             window.resize(300, 200);
             window.move(100, 150);
             window.show();
             TestEnvironment::waitFor([&] { return window.isVisible() && framedOf(window).titleBar > 0; });
             window.resize(300, 500);
             WindowPlacement::keepGrowthOnScreen(&window, 200);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Tall window"));
        window.resize(300, 500);  // 1000 pixels on a screen of 768
        c.place(window);
        window.show();
        Framed framed;
        // The window manager frames the window, then takes in where it goes.
        const bool placed = TestEnvironment::waitFor([&] {
            framed = framedOf(window);
            return framed.titleBar > 0 && framed.client.height() == 500 * scale
                && framed.client.topLeft() == window.geometry().topLeft() * scale;
        });
        ASSERT_TRUE(placed) << "not framed where it was put: " << framed.client.x() << "," << framed.client.y();
        const int titleTop = framed.client.top() - framed.titleBar;
        EXPECT_GE(titleTop, free.top()) << "the title bar lies above the work area's top, under the panel: its top at " << titleTop;
        // What lies above the title bar is the bottom rows the window lost
        // for nothing: less than a title bar's height.
        EXPECT_LT(titleTop - free.top(), framed.titleBar)
            << "the window stands " << framed.client.top() - free.top() << " pixels below the work area's top, with a "
            << framed.titleBar << "-pixel title bar";
        window.hide();
    }
}
