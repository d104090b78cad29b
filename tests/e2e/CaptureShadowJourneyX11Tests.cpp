// On a compositing desktop a pinned capture casts a soft shadow, so a capture
// of a flat area still shows where it ends, and the shadow is no part of the
// capture: its own pixels stay exact and in place, and a click on the shadow
// reaches the window below instead of closing the capture. Checked on picom
// and on xfwm4's compositor, both on their default settings, at 1x and at 2x,
// where an edge may fall between two points: the device pixel beyond such an
// edge continues the shadow instead of drawing a dark line. When the
// compositor stops, the capture falls back to the edge line it draws without one.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QMouseEvent>

#include <algorithm>
#include <memory>

using namespace Journey;
using XTools::DesktopProgram;

namespace {

enum class Compositor { picom, xfwm4 };

struct Case {
    Compositor compositor;
    int scale;
    QRect area;  // device pixels; at 2x every edge falls between two points
};

// The largest difference of one channel.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// A flat window below the capture that counts the presses reaching it.
class FlatWindow : public PictureWindow {
public:
    FlatWindow(QColor colour, const QRect& frame) : PictureWindow(flat(colour, frame.size()), frame.topLeft()) {}
    static QImage flat(QColor colour, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        return picture;
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class CompositorJourney : public JourneyTest {
protected:
    void startCompositor(Compositor compositor)
    {
        if (compositor == Compositor::picom) {
            bool walled = false;
            TestEnvironment::runProgram("hsetroot", {"-solid", "#3a6ea5"}, &walled);
            ASSERT_TRUE(walled) << "hsetroot could not set the wallpaper";
            compositor_ = std::make_unique<DesktopProgram>(QStringLiteral("picom"),
                                                           QStringList{"--backend", "xrender", "--config", "/dev/null"});
        } else {
            compositor_ = std::make_unique<DesktopProgram>(
                QStringLiteral("xfwm4"), QStringList{"--replace", "--compositor=on", "--sm-client-disable"});
        }
        ASSERT_TRUE(compositor_->started()) << "the compositor is not installed";
        ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning, 20s)) << "no compositor took the screen";
    }

    void stopCompositor() { compositor_.reset(); }

private:
    std::unique_ptr<DesktopProgram> compositor_;
};

class CaptureShadowJourney : public CompositorJourney, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(CaptureShadowJourney, ACaptureOfAFlatAreaShowsWhereItEndsAndLetsClicksOnItsShadowThrough)
{
    const Case c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startCompositor(c.compositor));
    const QColor taken(0xd8, 0xc8, 0xa0), later(0x5a, 0x8a, 0x4a);
    FlatWindow below(taken, c.area.adjusted(-120, -120, 120, 120));
    ASSERT_TRUE(below.showAndWait());
    writePreferences(setUpDone());
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(c.scale));
    startReadyProgram({}, scaled);
    ASSERT_TRUE(pin(c.area));
    // What lies below changes, and goes below every window as a desktop
    // would; the capture keeps what it took.
    below.lower();
    below.setPicture(FlatWindow::flat(later, below.size()));

    const QImage expected = FlatWindow::flat(taken, c.area.size());
    EXPECT_TRUE(waitForPixels(c.area, expected, c.area.topLeft(), c.scale * pinnedCorner))
        << "the capture's own pixels are not exact";

    // Just beyond each side's middle, the shadow; one device pixel further
    // out, the shadow again, with no line between them.
    const QRect a = c.area;
    const struct {
        const char* side;
        QPoint beyond, step;
    } sides[] = {
        {"left", QPoint(a.left() - 1, a.center().y()), QPoint(-1, 0)},
        {"right", QPoint(a.right() + 1, a.center().y()), QPoint(1, 0)},
        {"top", QPoint(a.center().x(), a.top() - 1), QPoint(0, -1)},
        {"bottom", QPoint(a.center().x(), a.bottom() + 1), QPoint(0, 1)},
    };
    QString seen;
    const bool shadowed = TestEnvironment::waitFor([&] {
        const QImage screen = grabScreen();
        seen.clear();
        for (const auto& side : sides) {
            const QRgb next = screen.pixel(side.beyond), further = screen.pixel(side.beyond + side.step);
            if (distance(next, later.rgb()) < 6)
                seen += QStringLiteral(" %1: the colour below, unshaded;").arg(side.side);
            if (distance(next, further) > 12)
                seen += QStringLiteral(" %1: a line (%2 beside %3);")
                            .arg(side.side, QColor(next).name(), QColor(further).name());
        }
        return seen.isEmpty();
    });
    screenshot(QStringLiteral("pinned"));
    EXPECT_TRUE(shadowed) << "beyond the capture's edges:" << seen.toStdString();

    // A click on the shadow is a click on the window below.
    const int closedBefore = logCount(QStringLiteral("cacheAndCloseOverlay called"));
    ASSERT_TRUE(XTools::clickAt(QPoint(a.right() + 8 * c.scale, a.center().y())));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return below.presses > 0; })) << "the click did not reach the window below";
    // A close would follow the click at once: none comes within a second.
    const auto closed = [&] { return logCount(QStringLiteral("cacheAndCloseOverlay called")) > closedBefore; };
    EXPECT_FALSE(TestEnvironment::waitFor(closed, 1s)) << "the click closed the capture";
    EXPECT_FALSE(windowCovering(a).isEmpty()) << "the capture is gone";
}

// A compositor may stop while captures are pinned: the clear margin the shadow
// was drawn in would then show black, so it goes, and the edge line drawn
// without a compositor takes the shadow's place; the capture stays in place.
// When a compositor runs again, the shadow comes back.
TEST_F(CompositorJourney, WhenTheCompositorStopsTheEdgeLineStandsInAndWhenItRunsAgainTheShadowComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startCompositor(Compositor::picom));
    const QColor taken(0xd8, 0xc8, 0xa0), later(0x5a, 0x8a, 0x4a);
    const QRect a(500, 300, 400, 260);
    FlatWindow below(taken, a.adjusted(-120, -120, 120, 120));
    ASSERT_TRUE(below.showAndWait());
    writePreferences(setUpDone());
    startReadyProgram();
    ASSERT_TRUE(pin(a));
    below.lower();
    below.setPicture(FlatWindow::flat(later, below.size()));

    stopCompositor();
    ASSERT_TRUE(TestEnvironment::waitFor([] { return !XTools::compositorRunning(); }));
    const QPoint inMargin(a.right() + 8, a.center().y()), edge(a.right(), a.center().y()), inside(a.center());
    QString seen;
    const bool settled = TestEnvironment::waitFor([&] {
        const QImage screen = grabScreen();
        seen = QStringLiteral("margin %1, edge %2, inside %3")
                   .arg(screen.pixelColor(inMargin).name(), screen.pixelColor(edge).name(), screen.pixelColor(inside).name());
        return screen.pixel(inMargin) == later.rgb() && distance(screen.pixel(edge), taken.rgb()) > 40
            && screen.pixel(inside) == taken.rgb();
    }, 20s);
    screenshot(QStringLiteral("compositor-stopped"));
    EXPECT_TRUE(settled) << "after the compositor stopped: " << seen.toStdString();

    // It starts again: the shadow comes back around the capture in place.
    ASSERT_NO_FATAL_FAILURE(startCompositor(Compositor::picom));
    const bool shadowedAgain = TestEnvironment::waitFor([&] {
        const QImage screen = grabScreen();
        seen = QStringLiteral("margin %1, inside %2").arg(screen.pixelColor(inMargin).name(), screen.pixelColor(inside).name());
        return distance(screen.pixel(inMargin), later.rgb()) >= 6 && screen.pixel(inside) == taken.rgb();
    }, 20s);  // a compositor starting on a busy machine may take seconds to draw its first frames
    screenshot(QStringLiteral("compositor-started-again"));
    EXPECT_TRUE(shadowedAgain) << "after the compositor started again: " << seen.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, CaptureShadowJourney,
    ::testing::Values(Case{Compositor::picom, 1, QRect(500, 300, 400, 260)},
                      Case{Compositor::xfwm4, 1, QRect(500, 300, 400, 260)},
                      Case{Compositor::picom, 2, QRect(501, 301, 400, 260)},
                      Case{Compositor::xfwm4, 2, QRect(501, 301, 400, 260)}),
    [](const ::testing::TestParamInfo<Case>& info) {
        return std::string(info.param.compositor == Compositor::picom ? "picom" : "xfwm4") + "At"
            + std::to_string(info.param.scale) + "x";
    });
