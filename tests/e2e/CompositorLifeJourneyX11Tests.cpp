// A compositor's life as a session sees it: none at the program's start (none
// has run on this desktop yet), one started later, killed outright (a crash,
// an out-of-memory kill: it has no moment to give up its place), then started
// again. A pinned capture casts its shadow while one runs, and falls back to
// the edge line it draws without one as soon as it is gone, however it went:
// its clear margin would otherwise stay, black or showing what was there.
// This desktop runs nothing else, so the first compositor here is the first
// of the session.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <algorithm>
#include <memory>

using namespace Journey;
using XTools::DesktopProgram;

namespace {

// The largest difference of one channel.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QImage flat(QColor colour, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

class CompositorLifeJourney : public JourneyTest {
protected:
    std::unique_ptr<DesktopProgram> startPicom()
    {
        bool walled = false;
        TestEnvironment::runProgram("hsetroot", {"-solid", "#3a6ea5"}, &walled);
        EXPECT_TRUE(walled) << "hsetroot could not set the wallpaper";
        auto picom = std::make_unique<DesktopProgram>(QStringLiteral("picom"),
                                                      QStringList{"--backend", "xrender", "--config", "/dev/null"});
        if (!picom->started() || !TestEnvironment::waitFor(XTools::compositorRunning, 20s)) {
            ADD_FAILURE() << "picom is not installed or did not take the screen";
            return nullptr;
        }
        return picom;
    }
};

}  // namespace

TEST_F(CompositorLifeJourney, ACompositorStartedAfterTheProgramAndKilledLaterIsNoticedEachTime)
{
    ASSERT_FALSE(XTools::compositorRunning()) << "a compositor ran before the program";
    const QColor taken(0xd8, 0xc8, 0xa0), later(0x5a, 0x8a, 0x4a);
    const QRect a(500, 300, 400, 260);
    PictureWindow below(flat(taken, a.size() + QSize(240, 240)), a.topLeft() - QPoint(120, 120));
    ASSERT_TRUE(below.showAndWait());
    writePreferences(setUpDone());
    startReadyProgram();

    std::unique_ptr<DesktopProgram> picom = startPicom();
    ASSERT_TRUE(picom);
    ASSERT_TRUE(pin(a));
    below.lower();
    below.setPicture(flat(later, below.size()));

    // Just beside the capture its shadow is darkest; further out in the clear
    // margin, without a compositor, only the window below shows.
    const QPoint beside(a.right() + 2, a.center().y()), inMargin(a.right() + 8, a.center().y()), edge(a.right(), a.center().y()),
        inside(a.center());
    QString seen;
    const auto look = [&] {
        const QImage screen = grabScreen();
        seen = QStringLiteral("beside %1, margin %2, edge %3, inside %4")
                   .arg(screen.pixelColor(beside).name(), screen.pixelColor(inMargin).name(), screen.pixelColor(edge).name(),
                        screen.pixelColor(inside).name());
        return screen;
    };
    // A compositor starting on a busy machine may take seconds to draw its first frames.
    const auto shadowed = [&] {
        const QImage screen = look();
        return distance(screen.pixel(beside), later.rgb()) >= 6 && screen.pixel(inside) == taken.rgb();
    };
    const auto edgeLined = [&] {
        const QImage screen = look();
        return screen.pixel(inMargin) == later.rgb() && distance(screen.pixel(edge), taken.rgb()) > 40
            && screen.pixel(inside) == taken.rgb();
    };
    EXPECT_TRUE(TestEnvironment::waitFor(shadowed, 20s)) << "pinned under the first compositor: " << seen.toStdString();
    screenshot(QStringLiteral("first-compositor"));

    picom->kill();
    ASSERT_TRUE(TestEnvironment::waitFor([] { return !XTools::compositorRunning(); }));
    EXPECT_TRUE(TestEnvironment::waitFor(edgeLined, 20s)) << "after the compositor was killed: " << seen.toStdString();
    screenshot(QStringLiteral("compositor-killed"));

    picom = startPicom();
    ASSERT_TRUE(picom);
    EXPECT_TRUE(TestEnvironment::waitFor(shadowed, 20s)) << "after a compositor started again: " << seen.toStdString();
    screenshot(QStringLiteral("compositor-again"));

    picom->kill();
    ASSERT_TRUE(TestEnvironment::waitFor([] { return !XTools::compositorRunning(); }));
    EXPECT_TRUE(TestEnvironment::waitFor(edgeLined, 20s)) << "after the second compositor was killed: " << seen.toStdString();
}
