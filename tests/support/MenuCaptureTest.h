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
        // The desktop's notifications held back: the notice that the program
        // runs in the background shows whenever the busy machine gets to it,
        // and one shown as the capture is taken is part of its pixels.
        bool paused = false;
        TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"set-paused", "true"}, &paused);
        ASSERT_TRUE(paused) << "the notification daemon could not be paused";
        const QImage picture = TestEnvironment::patternImage(pinned.width(), pinned.height(), 29);
        PictureWindow wallpaper(picture, pinned.topLeft());
        ASSERT_TRUE(wallpaper.showAndWait());
        startReadyProgram();
        ASSERT_TRUE(startCaptureByHotkey());
        ASSERT_TRUE(dragAndPin(pinned));
        wallpaper.hide();
        ASSERT_TRUE(waitForPixels(pinned, picture, pinned.topLeft(), pinnedCorner)) << "the pinned capture differs from the screen it took";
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
