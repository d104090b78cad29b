// A capture taken against a screen's edge or corner is pinned, and restored,
// exactly over what it captured, with one soft shadow around it: on xfwm4
// with its compositor, whose placement once pushed the shadow's margin (and
// the capture with it) back inside the screen, and on picom with its own
// shadows on, which once shadowed the whole window, margin included, with a
// second, rectangular shadow. One desktop runs every edge and corner in turn;
// xfwm4 also at 2x, where the margin the window manager is told of is in
// device pixels.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

using namespace Journey;
using XTools::DesktopProgram;

namespace {

enum class Desk { xfwm4, picomWithShadows };

struct Case {
    Desk desk;
    int scale;
};

const QColor wallpaper(0x3a, 0x6e, 0xa5);
// The test desktop's tray host, top right: over a capture there, it is no
// part of it.
const QRect trayHost(1800, 0, 120, 24);
// Room the capture's own shadow takes beyond it, in pixels at 1x.
constexpr int shadowRoom = 20;

// The largest difference of one channel.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

struct Place {
    const char* name;
    QRect area;  // the pointer stops at 1919, 1079: a capture reaches at most to 1918, 1078
};

const Place places[] = {
    {"left edge", QRect(0, 400, 300, 200)},
    {"right edge", QRect(1600, 500, 319, 200)},
    {"top edge", QRect(800, 0, 320, 180)},
    {"bottom edge", QRect(700, 880, 300, 199)},
    {"top-left corner", QRect(0, 0, 200, 200)},
    {"top-right corner", QRect(1500, 0, 419, 300)},
    {"bottom-left corner", QRect(0, 800, 360, 279)},
    {"bottom-right corner", QRect(1620, 880, 299, 199)},
};

class EdgePinJourney : public JourneyTest, public ::testing::WithParamInterface<Case> {
protected:
    void startDesk()
    {
        bool walled = false;
        TestEnvironment::runProgram("hsetroot", {"-solid", wallpaper.name()}, &walled);
        ASSERT_TRUE(walled) << "hsetroot could not set the wallpaper";
        if (GetParam().desk == Desk::xfwm4)
            compositor_ = std::make_unique<DesktopProgram>(
                QStringLiteral("xfwm4"), QStringList{"--replace", "--compositor=on", "--sm-client-disable"});
        else
            compositor_ = std::make_unique<DesktopProgram>(
                QStringLiteral("picom"), QStringList{"--backend", "xrender", "--config", "/dev/null", "--shadow"});
        ASSERT_TRUE(compositor_->started()) << "the compositor is not installed";
        ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning, 20s)) << "no compositor took the screen";
    }

    // The capture's own pixels at `area`, the tray host's corner left out.
    bool waitForCapture(const QRect& area, const QImage& source)
    {
        QRect compared = area;
        if (compared.intersects(trayHost))
            compared.setTop(trayHost.bottom() + 1);
        return waitForPixels(compared, source, QPoint(0, 0), GetParam().scale * pinnedCorner);
    }

    // Just beyond each side of `area` that has room on the screen, the
    // capture's shadow; a few pixels past the room it takes, the wallpaper
    // untouched: no second shadow. Empty when so, else what was seen.
    static QString shadowProblems(const QRect& area, int scale)
    {
        const QRect screen(0, 0, 1920, 1080);
        const QRect a = area;
        const struct {
            const char* side;
            QPoint edge, out;
        } sides[] = {
            {"left", QPoint(a.left(), a.center().y()), QPoint(-1, 0)},
            {"right", QPoint(a.right(), a.center().y()), QPoint(1, 0)},
            {"top", QPoint(a.center().x(), a.top()), QPoint(0, -1)},
            {"bottom", QPoint(a.center().x(), a.bottom()), QPoint(0, 1)},
        };
        const QImage shot = grabScreen();
        QString seen;
        for (const auto& side : sides) {
            const QPoint near = side.edge + side.out * 2, past = side.edge + side.out * (scale * shadowRoom + 6);
            if (!screen.contains(past) || (trayHost.contains(near) || trayHost.contains(past)))
                continue;
            if (distance(shot.pixel(near), wallpaper.rgb()) < 6)
                seen += QStringLiteral(" %1: no shadow beside the capture;").arg(side.side);
            if (distance(shot.pixel(past), wallpaper.rgb()) > 2)
                seen += QStringLiteral(" %1: a second shadow past the capture's own (%2);")
                            .arg(side.side, shot.pixelColor(past).name());
        }
        return seen;
    }

    bool waitUntilClosed(const QRect& area)
    {
        return TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })
            && waitForLog(QStringLiteral("Cached screenshot: "), ++cached_);
    }

    // The capture's window as the X server has it, less the margin it tells
    // the window manager and compositor its shadow takes (_GTK_FRAME_EXTENTS,
    // in the screen's pixels): where they take the capture itself to be.
    // Empty without that word.
    static QRect declaredCapture(const QString& id)
    {
        const QString info = QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
        const auto number = [&](const char* label) {
            const auto match = QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
            return match.hasMatch() ? match.captured(1).toInt() : 0;
        };
        const QRect window(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
        const QString property = QString::fromUtf8(
            TestEnvironment::runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_GTK_FRAME_EXTENTS")}));
        const QStringList sides = property.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (sides.size() != 4)
            return {};
        return window.adjusted(sides[0].trimmed().toInt(), sides[2].trimmed().toInt(), -sides[1].trimmed().toInt(),
                               -sides[3].trimmed().toInt());
    }

    void expectInPlaceWithOneShadow(const QRect& area, const QImage& source, const QString& step)
    {
        EXPECT_TRUE(waitForCapture(area, source)) << step.toStdString() << ": the capture is not over its source";
        // An edge of the capture may fall between two points at 2x: its
        // window then reaches a pixel further.
        const QRect declared = declaredCapture(captureOver(area));
        const QMargins apart(declared.left() - area.left(), declared.top() - area.top(), area.right() - declared.right(),
                             area.bottom() - declared.bottom());
        EXPECT_TRUE(std::max({std::abs(apart.left()), std::abs(apart.top()), std::abs(apart.right()), std::abs(apart.bottom())}) <= 1)
            << step.toStdString() << ": the window manager is told the capture lies at " << declared.x() << ","
            << declared.y() << " " << declared.width() << "x" << declared.height();
        QString seen;
        const bool oneShadow = TestEnvironment::waitFor([&] { return (seen = shadowProblems(area, GetParam().scale)).isEmpty(); }, 5s);
        screenshot(step);
        EXPECT_TRUE(oneShadow) << step.toStdString() << ":" << seen.toStdString();
    }

private:
    std::unique_ptr<DesktopProgram> compositor_;
    int cached_ = 0;
};

}  // namespace

TEST_P(EdgePinJourney, CapturesAgainstEveryEdgeAndCornerStandOverTheirSourceWithOneShadow)
{
    ASSERT_NO_FATAL_FAILURE(startDesk());
    const QImage source = TestEnvironment::patternImage(1920, 1080, 7);
    PictureWindow below(source, QPoint(0, 0));
    // Nothing else of ours or of the desktop's on the screen: no main window
    // in the lower left, and the desktop's notifications held back.
    QJsonObject preferences = setUpDone();
    preferences.insert("ShowInDock", false);
    writePreferences(preferences);
    bool paused = false;
    TestEnvironment::runProgram("dunstctl", {"set-paused", "true"}, &paused);
    ASSERT_TRUE(paused) << "the notification daemon could not be paused";
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(GetParam().scale));
    startReadyProgram({}, scaled);

    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const QRect& area = place.area;
        ASSERT_TRUE(below.showAndWait());
        ASSERT_TRUE(pin(area)) << "nothing was pinned";
        below.hide();
        const QString name = QString::fromLatin1(place.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        expectInPlaceWithOneShadow(area, source, name + QStringLiteral("-pinned"));

        // Closed by a click, brought back by the restore hotkey.
        ASSERT_TRUE(XTools::clickAt(area.center()));
        ASSERT_TRUE(waitUntilClosed(area)) << "the click did not close the capture";
        const int restored = logCount(QStringLiteral("Restored screenshot: "));
        ASSERT_TRUE(pressKeys(QStringLiteral("super+z")));
        ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: "), restored + 1)) << "nothing was restored";
        expectInPlaceWithOneShadow(area, source, name + QStringLiteral("-restored"));

        ASSERT_TRUE(XTools::clickAt(area.center()));
        ASSERT_TRUE(waitUntilClosed(area)) << "the click did not close the restored capture";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, EdgePinJourney,
                         ::testing::Values(Case{Desk::xfwm4, 1}, Case{Desk::picomWithShadows, 1}, Case{Desk::xfwm4, 2}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.desk == Desk::xfwm4 ? "xfwm4Compositing" : "picomWithShadows")
                                 + "At" + std::to_string(info.param.scale) + "x";
                         });
