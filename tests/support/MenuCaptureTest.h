#pragma once

#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QJsonObject>

// What the journeys of captures started from a menu share: a capture pinned
// over nearly the whole screen for the menu to open over, and the check that
// a capture taken where the menu was holds the screen as it was before.
namespace Journey {

class MenuCaptureTest : public JourneyTest {
protected:
    // The program with one capture pinned over nearly the whole screen, the
    // tray's strip along the top left free: every menu opens over it. Every
    // capture is copied, so the copy shows each of its pixels as taken.
    void pinLargeCapture()
    {
        QJsonObject preferences = setUpDone();
        preferences.insert("AutoCopyEnabled", true);
        writePreferences(preferences);
        const QImage picture = TestEnvironment::patternImage(pinned.width(), pinned.height(), 29);
        PictureWindow wallpaper(picture, pinned.topLeft());
        ASSERT_TRUE(wallpaper.showAndWait());
        startReadyProgram();
        dismissNotifications();
        ASSERT_TRUE(startCaptureByHotkey());
        ASSERT_TRUE(dragAndPin(pinned));
        wallpaper.hide();
        // On a busy machine the start-up notice can show only now, over the
        // capture: a user closes it and looks again.
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"close-all"});
            return waitForPixels(pinned, picture, pinned.topLeft(), pinnedCorner, 2s);
        }, 20s));
    }

    // The notice that the program runs in the background, once it shows,
    // closed as a user closes it: it would stand over the tray menu.
    static void dismissNotifications()
    {
        const auto shown = [] { return !windowsNamed(QStringLiteral("Dunst")).isEmpty(); };
        TestEnvironment::waitFor(shown, 3s);
        TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"close-all"});
        TestEnvironment::waitFor([&] { return !shown(); });
    }

    // Drags `area` out in a capture started from a menu and checks its pixels
    // against `before`, the screen before the menu opened.
    void expectCaptureAsBefore(const QRect& area, const QImage& before)
    {
        ASSERT_TRUE(waitForSelectionPanels());
        screenshot(QStringLiteral("selecting"));
        ASSERT_TRUE(dragAndPin(area));
        QImage copied;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return (copied = clipboardImage()).size() == area.size(); }))
            << "the capture was not copied";
        screenshot(QStringLiteral("pinned"));
        const int wrong = mismatches(copied, QRect(QPoint(0, 0), area.size()), before.copy(area), QPoint(0, 0));
        EXPECT_EQ(wrong, 0) << wrong << " pixels of the capture differ from the screen before the menu opened";
    }

    const QRect pinned{QRect(20, 60, 1880, 990)};
};

}  // namespace Journey
