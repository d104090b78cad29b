// Captures on desktops people run rather than the bare test desktop: picom
// compositing over a wallpaper set as desktops set it, on a machine with
// every core busy, and xfwm4, a window manager that stacks and composites
// on its own. What the user relies on there: a capture holds exactly the
// pixels that were under the selection (never the selection's own outline
// or dimming), a long drag leaves no trail of earlier outlines, the main
// window never covers the first-run windows or the selection, and a capture's
// opacity and ghost mode are truly see-through, with none of the stand-ins
// drawn for a desktop without a compositor.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QImage>
#include <QJsonObject>

#include <algorithm>
#include <memory>

using namespace Journey;
using XTools::BusyCores;
using XTools::DesktopProgram;

namespace {

// The mean brightness of a picture, 0 to 255.
double brightness(const QImage& picture)
{
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            sum += qGray(picture.pixel(x, y));
    return picture.isNull() ? 0 : sum / (double(picture.width()) * picture.height());
}

// How far apart two colours are: the largest difference of one channel.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class CompositedDesktopJourney : public JourneyTest {
protected:
    // Presses at `from`, moves out to `farthest` and back to `to` in small
    // steps, as a hesitant user drags, and keeps the button down.
    static bool dragOutAndBackHolding(QPoint from, QPoint farthest, QPoint to)
    {
        if (!xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}) || !xdotool({"mousedown", "1"}))
            return false;
        for (const auto& [start, end] : {std::pair{from, farthest}, std::pair{farthest, to}}) {
            constexpr int steps = 24;
            for (int step = 1; step <= steps; ++step) {
                const QPoint at = start + (end - start) * step / steps;
                xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
            }
        }
        return true;
    }

    // The pixels of the swept area outside the final selection (its outline
    // and handles left out) and outside the size label, that differ from
    // `dimmed`: earlier outlines or labels left behind.
    static int trailPixels(const QImage& screen, const QRect& swept, const QRect& selection, const QRect& label, QRgb dimmed)
    {
        const QRect kept = selection.adjusted(-8, -8, 8, 8);
        const QRect labelArea = label.adjusted(-4, -4, 4, 4);
        int trail = 0;
        for (int y = swept.top(); y <= swept.bottom(); ++y)
            for (int x = swept.left(); x <= swept.right(); ++x)
                if (!kept.contains(x, y) && !labelArea.contains(x, y) && (screen.pixel(x, y) & 0xffffff) != (dimmed & 0xffffff))
                    ++trail;
        return trail;
    }

    // A long drag over a plain area, then the screen while the button is
    // still down: no earlier outline or size label may be left on it.
    void expectNoTrailAfterALongDrag(const QString& step)
    {
        const QPoint from(700, 300), farthest(1300, 800), to(1000, 560);
        ASSERT_TRUE(startCaptureByHotkey());
        ASSERT_TRUE(dragOutAndBackHolding(from, farthest, to));
        const QRect selection = QRect(from, to).normalized();
        const QRect swept = QRect(from, farthest).normalized().adjusted(-20, -40, 40, 40);
        QImage shot;
        int trail = -1;
        // The dimmed plain colour, read well away from anything drawn.
        const auto settled = [&] {
            shot = grabScreen();
            const QList<Window> labels = windowsNamed(QStringLiteral("Pelloquin selection size"));
            const QRect label = labels.isEmpty() ? QRect() : labels.first().frame;
            trail = trailPixels(shot, swept, selection, label, shot.pixel(swept.left() - 30, swept.bottom() + 30));
            return trail == 0;
        };
        const bool clean = TestEnvironment::waitFor(settled, 3s);
        screenshot(step);
        EXPECT_TRUE(clean) << trail << " pixels of earlier outlines or labels left in the swept area";
        xdotool({"mouseup", "1"});
        ASSERT_TRUE(waitForLog(QStringLiteral("OverlayWindow presented")));
        pressKeys(QStringLiteral("super+w"));
    }

    // picom over a plain wallpaper of `wall` (hsetroot sets _XROOTPMAP_ID,
    // which picom paints), with `options` past its plain setup; null, and a
    // failure recorded, when it could not start.
    std::unique_ptr<DesktopProgram> startPicom(const QColor& wall, const QStringList& options = {})
    {
        bool walled = false;
        TestEnvironment::runProgram("hsetroot", {"-solid", wall.name()}, &walled);
        if (!walled) {
            ADD_FAILURE() << "hsetroot could not set the wallpaper";
            return nullptr;
        }
        auto picom = std::make_unique<DesktopProgram>(
            QStringLiteral("picom"), QStringList{"--backend", "xrender", "--config", "/dev/null"} + options);
        if (!picom->started() || !TestEnvironment::waitFor(XTools::compositorRunning)) {
            ADD_FAILURE() << "picom is not installed or did not take the screen";
            return nullptr;
        }
        return picom;
    }

    // An immediate capture of `area`, copied to the clipboard: `copied` gets
    // the copy once it arrives.
    void captureAndCopy(const QRect& area, QImage* copied, const QString& step = {})
    {
        const int pinned = logCount(QStringLiteral("OverlayWindow presented"));
        ASSERT_TRUE(startCaptureByHotkey());
        ASSERT_TRUE(drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()), 6));
        ASSERT_TRUE(waitForLog(QStringLiteral("OverlayWindow presented"), pinned + 1, 30s));
        if (!step.isEmpty())
            screenshot(step);
        // Captures of one size follow one another: the clipboard still holds
        // the last one's until this copy arrives.
        const QImage before = clipboardImage();
        ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+c")));
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            *copied = clipboardImage();
            return copied->size() == area.size() && *copied != before;
        }, 20s)) << "the capture did not reach the clipboard at its size";
    }

    // An immediate capture of `area` over `picture` (shown at `origin`),
    // checked through the clipboard: every pixel, the edge included.
    void expectExactCapture(const QRect& area, const QImage& picture, QPoint origin, const QString& step)
    {
        QImage copied;
        ASSERT_NO_FATAL_FAILURE(captureAndCopy(area, &copied, step));
        const QImage expected = picture.copy(QRect(area.topLeft() - origin, area.size()));
        int edge = 0, inside = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if ((copied.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff))
                    ++((x == 0 || y == 0 || x == area.width() - 1 || y == area.height() - 1) ? edge : inside);
        EXPECT_EQ(edge, 0) << "the capture's edge holds the selection's outline";
        EXPECT_EQ(inside, 0) << "the capture holds pixels that were not under the selection";
        pressKeys(QStringLiteral("super+w"));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); }));
    }
};

}  // namespace

// picom over a wallpaper (hsetroot sets _XROOTPMAP_ID, which picom paints),
// every core busy: three immediate captures are exact to the edge, and a long
// drag leaves no trail.
TEST_F(CompositedDesktopJourney, UnderPicomOnABusyMachineCapturesAreExactAndTheDragLeavesNoTrail)
{
    const std::unique_ptr<DesktopProgram> picom = startPicom(QColor(0x3a, 0x6e, 0xa5));
    ASSERT_TRUE(picom);

    const QImage picture = TestEnvironment::patternImage(520, 360, 7);
    PictureWindow wallpaper(picture, QPoint(200, 180));
    ASSERT_TRUE(wallpaper.showAndWait());
    writePreferences(setUpDone());
    startReadyProgram();

    {
        BusyCores load;
        for (int round = 0; round < 3; ++round)
            expectExactCapture(QRect(260 + 40 * round, 220 + 30 * round, 300, 200), picture, wallpaper.pos(),
                               QStringLiteral("picom-capture-%1").arg(round));
    }
    wallpaper.hide();
    expectNoTrailAfterALongDrag(QStringLiteral("picom-long-drag"));
}

// picom with its own shadows on (--shadow), which our window asks it to
// leave off: a capture stands exactly over its source with one shadow, ours,
// and no grab holds a trace of a capture's window or shadow. Captured again,
// over the first capture, the same area gives the first source's pixels:
// neither a shadow (it would shade the capture's edge rows) nor anything but
// the first capture's rounded corners differs.
TEST_F(CompositedDesktopJourney, UnderPicomWithShadowsAPinStandsOverItsSourceWithOneShadowAndLeavesNoTraceInAGrab)
{
    const std::unique_ptr<DesktopProgram> picom = startPicom(QColor(0x3a, 0x6e, 0xa5), {"--shadow"});
    ASSERT_TRUE(picom);

    const QImage picture = TestEnvironment::patternImage(560, 400, 5);
    PictureWindow wallpaper(picture, QPoint(200, 180));
    ASSERT_TRUE(wallpaper.showAndWait());
    writePreferences(setUpDone());
    startReadyProgram();

    const QRect area(320, 280, 300, 200);
    const QPoint origin = wallpaper.pos();
    ASSERT_TRUE(pin(area));
    // What lies below changes, and goes below every window as a desktop
    // would; the capture keeps what it took: every pixel but the rounded
    // corners, the edge rows included.
    const QImage later = TestEnvironment::patternImage(560, 400, 9);
    wallpaper.lower();
    wallpaper.setPicture(later);
    const bool exact = TestEnvironment::waitFor(
        [&] { return mismatches(grabScreen(), area, picture, origin, pinnedCorner, 0) == 0; });
    screenshot(QStringLiteral("picom-shadow-pinned"));
    EXPECT_TRUE(exact) << mismatches(grabScreen(), area, picture, origin, pinnedCorner, 0)
                       << " pixels of the capture differ from its source";

    // Just beyond each edge, our shadow; beyond our window's clear margin,
    // where picom's own shadow of the window would fall, the source as it is.
    const struct {
        const char* side;
        QPoint beyond, farther;
    } sides[] = {
        {"left", QPoint(area.left() - 2, area.center().y()), QPoint(area.left() - 28, area.center().y())},
        {"top", QPoint(area.center().x(), area.top() - 2), QPoint(area.center().x(), area.top() - 28)},
        {"right", QPoint(area.right() + 2, area.center().y()), QPoint(area.right() + 28, area.center().y())},
        {"bottom", QPoint(area.center().x(), area.bottom() + 4), QPoint(area.center().x(), area.bottom() + 28)},
    };
    const auto source = [&](QPoint point) { return QColor(later.pixel(point - origin)); };
    QString seen;
    const bool oneShadow = TestEnvironment::waitFor([&] {
        const QImage screen = grabScreen();
        seen.clear();
        for (const auto& side : sides) {
            if (distance(screen.pixelColor(side.beyond), source(side.beyond)) < 6)
                seen += QStringLiteral(" %1: no shadow beside the capture;").arg(side.side);
            if (distance(screen.pixelColor(side.farther), source(side.farther)) > 2)
                seen += QStringLiteral(" %1: %2 instead of %3 beyond the clear margin;")
                            .arg(side.side, screen.pixelColor(side.farther).name(), source(side.farther).name());
        }
        return seen.isEmpty();
    });
    EXPECT_TRUE(oneShadow) << seen.toStdString();

    // The same area again, the first capture still over it.
    QImage copied;
    ASSERT_NO_FATAL_FAILURE(captureAndCopy(area, &copied));
    const QImage expected = picture.copy(QRect(area.topLeft() - origin, area.size()));
    EXPECT_EQ(mismatches(copied, QRect(QPoint(0, 0), area.size()), expected, QPoint(0, 0), pinnedCorner, 0), 0)
        << "the second capture holds pixels that were not the source's";
    screenshot(QStringLiteral("picom-shadow-second"));
}

// xfwm4 with its compositor: the main window, shown at the first start with
// the welcome window, is stacked below it and lies away from the middle; it
// never shows above the selection; a capture is exact and a long drag leaves
// no trail.
TEST_F(CompositedDesktopJourney, UnderXfwm4TheMainWindowStaysOutOfTheWayAndTheDragLeavesNoTrail)
{
    DesktopProgram xfwm4(QStringLiteral("xfwm4"), {"--replace", "--compositor=on", "--sm-client-disable"});
    ASSERT_TRUE(xfwm4.started()) << "xfwm4 is not installed";
    ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning, 20s)) << "xfwm4 did not start compositing";

    startProgram();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Welcome to Pelloquin")));
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin")));
    const QString welcome = windowsNamed(QStringLiteral("Welcome to Pelloquin")).first().id;
    const QString main = windowsNamed(QStringLiteral("Pelloquin")).first().id;
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QStringList order = XTools::stackingOrder();
        return order.contains(main) && order.contains(welcome) && order.indexOf(main) < order.indexOf(welcome);
    })) << "the main window is stacked above the welcome window";
    screenshot(QStringLiteral("xfwm4-welcome"));
    const QRect mainFrame = windowsNamed(QStringLiteral("Pelloquin")).first().frame;
    const QRect screen(0, 0, 1920, 1080);
    const QRect middle(screen.width() / 4, screen.height() / 4, screen.width() / 2, screen.height() / 2);
    EXPECT_FALSE(mainFrame.intersects(middle)) << "the main window lies over the middle of the screen at "
                                               << mainFrame.x() << "," << mainFrame.y();
    EXPECT_FALSE(mainFrame.intersects(windowsNamed(QStringLiteral("Welcome to Pelloquin")).first().frame))
        << "the main window covers part of the welcome window";

    // Through the first-run windows as a user goes.
    ASSERT_TRUE(activateWindowNamed(QStringLiteral("Welcome to Pelloquin")));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Permissions Required")));
    ASSERT_TRUE(activateWindowNamed(QStringLiteral("Permissions Required")));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully")));

    // The selection dims the main window too: it is never above the panels.
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin")));
    const QRect shownMain = windowsNamed(QStringLiteral("Pelloquin")).first().frame;
    const double before = brightness(grabScreen().copy(shownMain));
    ASSERT_TRUE(startCaptureByHotkey());
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return brightness(grabScreen().copy(shownMain)) < 0.9 * before; }))
        << "the main window shows above the selection panels";
    screenshot(QStringLiteral("xfwm4-selecting"));
    pressKeys(QStringLiteral("Escape"));

    const QImage picture = TestEnvironment::patternImage(480, 320, 11);
    PictureWindow wallpaper(picture, QPoint(400, 240));
    ASSERT_TRUE(wallpaper.showAndWait());
    expectExactCapture(QRect(460, 290, 280, 180), picture, wallpaper.pos(), QStringLiteral("xfwm4-capture"));
    wallpaper.hide();
    expectNoTrailAfterALongDrag(QStringLiteral("xfwm4-long-drag"));
}

// picom over a plain wallpaper: a white capture pinned at the default opacity
// of one half shows the wallpaper through it, in ghost mode (chosen from the
// tray) at 0.3, and at full opacity once ghost mode is left. A compositor
// blends the whole window, so every pixel checked, the edge included, is the
// blend: none of the dashed edge or shadow line drawn where no compositor is.
TEST_F(CompositedDesktopJourney, UnderPicomOpacityAndGhostModeShowTheDesktopThrough)
{
    const QColor wall(0x3a, 0x6e, 0xa5);
    const std::unique_ptr<DesktopProgram> picom = startPicom(wall);
    ASSERT_TRUE(picom);

    QImage white(400, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    PictureWindow paper(white, QPoint(300, 250));
    ASSERT_TRUE(paper.showAndWait());
    QJsonObject preferences = setUpDone();
    preferences.insert(QStringLiteral("DefaultOpacity"), 0.5);
    writePreferences(preferences);
    startReadyProgram();

    const QRect area(350, 300, 260, 180);
    ASSERT_TRUE(startCaptureByHotkey());
    ASSERT_TRUE(dragAndPin(area));
    paper.hide();

    // The colour a window of `opacity` over the wallpaper shows, and whether
    // the capture's middle, its edge rows and its edge columns all show it.
    const auto blended = [&](double opacity) {
        return QColor(qRound(255 * opacity + wall.red() * (1 - opacity)), qRound(255 * opacity + wall.green() * (1 - opacity)),
                      qRound(255 * opacity + wall.blue() * (1 - opacity)));
    };
    QString seen;
    const auto showsEverywhere = [&](QColor expected) {
        const QImage screen = grabScreen();
        const QList<QPoint> points{area.center(),
                                   QPoint(area.center().x(), area.top()),
                                   QPoint(area.center().x(), area.bottom()),
                                   QPoint(area.left(), area.center().y()),
                                   QPoint(area.right(), area.center().y()),
                                   QPoint(area.left() + 12, area.top()),
                                   QPoint(area.left(), area.top() + 12)};
        for (const QPoint& point : points) {
            const QColor colour = screen.pixelColor(point);
            if (distance(colour, expected) > 4) {
                seen = QStringLiteral("%1 at %2,%3 instead of %4")
                           .arg(colour.name())
                           .arg(point.x())
                           .arg(point.y())
                           .arg(expected.name());
                return false;
            }
        }
        return true;
    };

    EXPECT_TRUE(TestEnvironment::waitFor([&] { return showsEverywhere(blended(0.5)); }))
        << "the capture at the default opacity of one half: " << seen.toStdString();
    screenshot(QStringLiteral("picom-half-opacity"));

    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Enter Ghost Mode"), &why)) << why.toStdString();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return showsEverywhere(blended(0.3)); }))
        << "the ghost capture: " << seen.toStdString();
    screenshot(QStringLiteral("picom-ghost"));

    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Exit Ghost Mode"), &why)) << why.toStdString();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return showsEverywhere(Qt::white); }))
        << "the capture after leaving ghost mode, at full opacity: " << seen.toStdString();
    screenshot(QStringLiteral("picom-ghost-left"));
}
