// A restored capture comes back where it was taken, on a window manager that
// places new windows by its own rules (openbox, also at 2x) and under a
// compositor (picom): closed by a click or by the close hotkey, and after the
// user had moved it, Super+Z brings it back at its recorded place.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <memory>

using namespace Journey;
using XTools::DesktopProgram;

namespace {

enum class Desk { openbox, picom };

struct Case {
    Desk desk;
    int scale;
};

class RestorePlaceJourney : public JourneyTest, public ::testing::WithParamInterface<Case> {
protected:
    void startDesk(std::unique_ptr<DesktopProgram>& compositor)
    {
        if (GetParam().desk != Desk::picom)
            return;
        bool walled = false;
        TestEnvironment::runProgram("hsetroot", {"-solid", "#3a6ea5"}, &walled);
        ASSERT_TRUE(walled) << "hsetroot could not set the wallpaper";
        compositor = std::make_unique<DesktopProgram>(QStringLiteral("picom"),
                                                      QStringList{"--backend", "xrender", "--config", "/dev/null"});
        ASSERT_TRUE(compositor->started()) << "picom is not installed";
        ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning)) << "picom did not take the screen";
    }

    // Super+Z, then the capture's pixels at `area` exactly.
    void expectRestoredAt(const QRect& area, const QImage& picture, QPoint origin, const QString& step)
    {
        const int restored = logCount(QStringLiteral("Restored screenshot: "));
        ASSERT_TRUE(pressKeys(QStringLiteral("super+z")));
        ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: "), restored + 1)) << "nothing was restored";
        const bool inPlace = waitForPixels(area, picture, origin, GetParam().scale * pinnedCorner);
        screenshot(step);
        EXPECT_TRUE(inPlace) << step.toStdString() << ": the restored capture is not at its recorded place";
    }

    bool waitUntilClosed(const QRect& area)
    {
        return TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); }) &&
               waitForLog(QStringLiteral("Cached screenshot: "), ++cached_);
    }

private:
    int cached_ = 0;
};

}  // namespace

TEST_P(RestorePlaceJourney, ARestoredCaptureComesBackWhereItWasTaken)
{
    std::unique_ptr<DesktopProgram> compositor;
    ASSERT_NO_FATAL_FAILURE(startDesk(compositor));
    const QImage picture = TestEnvironment::patternImage(880, 580, 5);
    PictureWindow wallpaper(picture, QPoint(260, 160));
    const QRect area(300, 200, 800, 500);
    writePreferences(setUpDone());
    ASSERT_TRUE(wallpaper.showAndWait());
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(GetParam().scale));
    startReadyProgram({}, scaled);
    ASSERT_TRUE(pin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, picture, wallpaper.pos(), GetParam().scale * pinnedCorner));

    // Closed by a click (the default close behaviour).
    ASSERT_TRUE(XTools::clickAt(area.center()));
    ASSERT_TRUE(waitUntilClosed(area)) << "the click did not close the capture";
    ASSERT_NO_FATAL_FAILURE(expectRestoredAt(area, picture, wallpaper.pos(), QStringLiteral("after-click-close")));

    // Closed by the close hotkey (the restored capture is the current one).
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    ASSERT_TRUE(waitUntilClosed(area)) << "the close hotkey did not close the capture";
    ASSERT_NO_FATAL_FAILURE(expectRestoredAt(area, picture, wallpaper.pos(), QStringLiteral("after-key-close")));

    // Moved, then closed by a click where it now is.
    const QPoint moved(160, 90);
    ASSERT_TRUE(drag(area.center(), area.center() + moved, 8));
    const QRect away = area.translated(moved);
    ASSERT_TRUE(waitForPixels(away, picture, wallpaper.pos() + moved, GetParam().scale * pinnedCorner))
        << "the capture did not follow the drag";
    ASSERT_TRUE(XTools::clickAt(away.center()));
    ASSERT_TRUE(waitUntilClosed(away)) << "the click did not close the moved capture";
    ASSERT_NO_FATAL_FAILURE(expectRestoredAt(area, picture, wallpaper.pos(), QStringLiteral("after-move")));
}

INSTANTIATE_TEST_SUITE_P(Desktops, RestorePlaceJourney,
                         ::testing::Values(Case{Desk::openbox, 1}, Case{Desk::picom, 1}, Case{Desk::openbox, 2}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.desk == Desk::picom ? "picom" : "openbox") + "At"
                                 + std::to_string(info.param.scale) + "x";
                         });
