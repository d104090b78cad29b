// The tray menu with captures open, each item chosen with the pointer as a
// user does and its effect checked on the screen, the clipboard or the
// files it writes: hide and unhide, group and ungroup, find, copy, close all,
// the two restores and save all. (Ghost mode from the tray has its own
// journey among the pinned captures'.)
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Journey;

namespace {

class TrayWithCapturesJourney : public JourneyTest {
protected:
    void choose(const QString& item)
    {
        QString why;
        ASSERT_TRUE(chooseTrayMenuItem(item, &why)) << why.toStdString();
    }

    // Two captures of the wallpaper's pattern pinned, one at each area; the
    // wallpaper is hidden again.
    void pinTwo(PictureWindow& wallpaper, const QImage& pattern, const QList<QRect>& areas)
    {
        ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, areas[0]));
        ASSERT_TRUE(wallpaper.showAndWait());
        ASSERT_TRUE(startCaptureByHotkey() && dragAndPin(areas[1]));
        wallpaper.hide();
    }

    // The ids of the program's visible windows that are exactly these frames.
    QStringList windowsAt(const QList<QRect>& frames) const
    {
        QStringList ids;
        const QList<Window> windows = windowsOf(pid());
        for (const QRect& frame : frames)
            for (const Window& window : windows)
                if (window.frame == frame)
                    ids << window.id;
        return ids;
    }
};

}  // namespace

TEST_F(TrayWithCapturesJourney, EachCaptureItemOfTheTrayMenuDoesWhatItSays)
{
    const QImage pattern = TestEnvironment::patternImage(700, 300, 13);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QList<QRect> areas{QRect(340, 290, 240, 160), QRect(640, 290, 240, 160)};
    ASSERT_NO_FATAL_FAILURE(pinTwo(wallpaper, pattern, areas));
    const auto pixelsShown = [&] {
        for (const QRect& area : areas)
            if (!waitForPixels(area, pattern, wallpaper.pos()))
                return false;
        return true;
    };
    ASSERT_TRUE(pixelsShown());
    QStringList captures;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return (captures = windowsAt(areas)).size() == 2; }));

    // Hide All, then Unhide All.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Hide All Pelloquins")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return frameOf(captures[0]).isEmpty() && frameOf(captures[1]).isEmpty(); }))
        << "a capture still shows after Hide All";
    screenshot(QStringLiteral("hidden"));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Unhide All Pelloquins")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsAt(areas) == captures; })) << "Unhide All did not bring both back";
    EXPECT_TRUE(pixelsShown());

    // Group All stacks them in a cascade, one 20 right of and 20 below the
    // other; Ungroup All puts them back where they were.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Group All Pelloquins")));
    QRect first;
    QRect second;
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        first = frameOf(captures[0]);
        second = frameOf(captures[1]);
        const QPoint step = second.topLeft() - first.topLeft();
        return first.size() == areas[0].size() && first != areas[0] && (step == QPoint(20, 20) || step == QPoint(-20, -20));
    })) << "Group All made no cascade: the captures are at " << first.x() << "," << first.y() << " and " << second.x()
        << "," << second.y();
    screenshot(QStringLiteral("grouped"));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Ungroup All Pelloquins")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsAt(areas) == captures; })) << "Ungroup All left them elsewhere";
    EXPECT_TRUE(pixelsShown());

    // Find Pelloquins makes both blink (too briefly to catch on a busy
    // machine's screen; the log says how many).
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Find Pelloquins")));
    EXPECT_TRUE(waitForLog(QStringLiteral("Find Pelloquins - blinking 2 screenshots")));

    // Copy Image puts the current capture's pixels on the clipboard.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Copy Image")));
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s)) << "nothing was copied";
    copied = copied.convertToFormat(QImage::Format_RGB32);
    const auto captured = [&](int i) {
        return pattern.copy(areas[i].translated(-wallpaper.pos())).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_TRUE(copied == captured(0) || copied == captured(1))
        << "the copy is no capture's pixels (" << copied.width() << "x" << copied.height() << ")";

    // Close All Pelloquins closes both; Restore Last Closed brings back the
    // last one closed, and Restore All Cached the other, each where it was.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Close All Pelloquins")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsAt(areas).isEmpty(); })) << "a capture stayed open";
    screenshot(QStringLiteral("closed"));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Restore Last Closed")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsAt(areas).size() == 1; })) << "Restore Last Closed restored none";
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Restore All Cached")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsAt(areas).size() == 2; }))
        << "Restore All Cached did not restore the other, or restored one twice";
    EXPECT_TRUE(pixelsShown()) << "a restored capture shows other pixels";

    // Save All asks where to save each capture in turn; each saved capture
    // is closed and its file holds its pixels.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Save All")));
    QList<QImage> saved;
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Save Pelloquin"))) << "no save panel with the keyboard";
        const QString path = profilePath() + QStringLiteral("/saved-%1.png").arg(turn);
        ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", path}));
        ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !QImage(path).isNull(); }, 10s)) << "nothing was saved";
        saved << QImage(path).convertToFormat(QImage::Format_RGB32);
    }
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsAt(areas).isEmpty(); })) << "a saved capture stayed open";
    const QList<QImage> expected{captured(0), captured(1)};
    const QList<QImage> swapped{expected[1], expected[0]};
    EXPECT_TRUE(saved == expected || saved == swapped) << "the files are not the two captures";
}

// A panel of odd height puts the middle of the free screen on a half pixel.
// Ten rounds of Group All and Ungroup All must still leave every capture
// exactly where it was, not one pixel further at each round.
TEST_F(TrayWithCapturesJourney, GroupingAndUngroupingTenTimesLeavesEveryCaptureInPlace)
{
    // A bottom panel 27 pixels high, as a dock window that reserves its strip.
    QWidget panel(nullptr, Qt::FramelessWindowHint);
    panel.setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    panel.setGeometry(screen.left(), screen.bottom() - 26, screen.width(), 27);
    panel.show();
    const QString id = QString::number(panel.winId());
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        bool ok = false;
        TestEnvironment::runProgram("xprop", {"-id", id, "-f", "_NET_WM_STRUT", "32c", "-set", "_NET_WM_STRUT", "0,0,0,27"},
                                    &ok);
        return ok;
    }));
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        bool ok = false;
        const QString area = QString::fromUtf8(TestEnvironment::runProgram("xprop", {"-root", "_NET_WORKAREA"}, &ok));
        return ok && area.contains(QStringLiteral(", %1").arg(screen.height() - 27));
    })) << "the window manager kept no strip for the panel";

    const QImage pattern = TestEnvironment::patternImage(700, 300, 17);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QList<QRect> areas{QRect(340, 290, 240, 161), QRect(640, 291, 240, 160)};
    ASSERT_NO_FATAL_FAILURE(pinTwo(wallpaper, pattern, areas));
    QStringList captures;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return (captures = windowsAt(areas)).size() == 2; }));

    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Group All Pelloquins")));
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            const QRect first = frameOf(captures[0]);
            // Bottom corners step by 20: the two captures differ in height.
            const QPoint step = frameOf(captures[1]).bottomLeft() - first.bottomLeft();
            return !first.isEmpty() && first != areas[0] && (step == QPoint(20, 20) || step == QPoint(-20, -20));
        })) << "no cascade: the captures stand at " << frameOf(captures[0]).x() << "," << frameOf(captures[0]).y() << " and "
            << frameOf(captures[1]).x() << "," << frameOf(captures[1]).y();
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Ungroup All Pelloquins")));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsAt(areas) == captures; }))
            << "the captures stand at " << frameOf(captures[0]).y() << " and " << frameOf(captures[1]).y() << ", not at "
            << areas[0].y() << " and " << areas[1].y();
    }
}
