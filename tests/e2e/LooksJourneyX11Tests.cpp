// What a new user sees in the first minutes, at 1x and at 2x: the first-run
// windows have the keyboard as they show (Return moves on without a click)
// and fit on the screen; the tray menu, a capture's context menu and the
// text-selection view open whole on the screen, and the view has the keys.
// The screenshots of each step are kept when the journey fails (or always
// under PELLOQUIN_JOURNEY_SHOTS) to be looked at.
#include "support/JourneySupport.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Journey;

namespace {

class LooksJourneyBase : public JourneyTest {
protected:
    QRect screenArea() const { return QGuiApplication::primaryScreen()->geometry(); }

    bool windowNamedFits(const QString& name) const
    {
        const QList<Window> windows = windowsNamed(name);
        return !windows.isEmpty() && screenArea().contains(windows.first().frame);
    }

    QStringList windowIds() const
    {
        QStringList ids;
        for (const Window& window : windowsOf(pid()))
            ids << window.id;
        return ids;
    }

    // A tall window of ours that was not there before: a menu (it opens at
    // the pointer, or higher up where the screen below is too short).
    QRect newMenu(const QStringList& before) const
    {
        for (const Window& window : windowsOf(pid()))
            if (!before.contains(window.id) && window.frame.height() > 100)
                return window.frame;
        return {};
    }
};

class LooksJourney : public LooksJourneyBase, public ::testing::WithParamInterface<int> {};
class MenuKeysJourney : public LooksJourneyBase {};

}  // namespace

TEST_P(LooksJourney, FirstWindowsMenusAndTextSelectionAreWholeAndHaveTheKeyboard)
{
    const int scale = GetParam();
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    startProgram({}, scaled);

    ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Welcome to Pelloquin"))) << "the welcome window has no keyboard";
    screenshot(QStringLiteral("welcome"));
    EXPECT_TRUE(windowNamedFits(QStringLiteral("Welcome to Pelloquin")));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Permissions Required"))) << "Return did not start onboarding";
    screenshot(QStringLiteral("permissions"));
    EXPECT_TRUE(windowNamedFits(QStringLiteral("Permissions Required")));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully")));

    const QStringList beforeTray = windowIds();
    const QRect trayMenu = openTrayMenu(pid());
    ASSERT_FALSE(trayMenu.isEmpty()) << "no tray menu";
    screenshot(QStringLiteral("tray menu"));
    EXPECT_TRUE(screenArea().contains(trayMenu));
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return newMenu(beforeTray).isEmpty(); }));

    const QImage page = RenderedText::render(QSize(480, 140), {
        {QStringLiteral("Quarterly harvest report"), 22, 20, 45},
        {QStringLiteral("Meeting moved to Thursday"), 22, 20, 100},
    });
    PictureWindow wallpaper(page, QPoint(100, 150));  // clear of the main window, centred at 2x
    ASSERT_TRUE(wallpaper.showAndWait());
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(wallpaper.pos(), page.size());
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();

    const QPoint click = area.center();
    const QStringList beforeMenu = windowIds();
    xdotool({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "3"});
    QRect contextMenu;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(contextMenu = newMenu(beforeMenu)).isEmpty(); })) << "no context menu";
    screenshot(QStringLiteral("context menu"));
    EXPECT_TRUE(screenArea().contains(contextMenu));
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return newMenu(beforeMenu).isEmpty(); }));

    // Text selection by its hotkey: the capture takes the keyboard, so the
    // first Escape closes the view without a click into it.
    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+t")));
    ASSERT_TRUE(waitForLog(QStringLiteral("OCR text selection triggered via hotkey")));
    // The view shades the capture while it is open.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return mismatches(grabScreen(), area, page, area.topLeft(), pinnedCorner * scale, 2 * scale) > 0; }))
        << "no text selection over the capture";
    screenshot(QStringLiteral("text selection"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        bool ok = false;
        const QString active = QString::fromUtf8(TestEnvironment::runProgram("xdotool", {"getactivewindow"}, &ok)).trimmed();
        return ok && active == windowCovering(area);
    })) << "the capture did not take the keyboard for its text selection";
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    // Corners and edge line scale with the screen.
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return mismatches(grabScreen(), area, page, area.topLeft(), pinnedCorner * scale, 2 * scale) == 0;
    })) << "Escape did not close the text selection";
}

INSTANTIATE_TEST_SUITE_P(Scales, LooksJourney, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

// The keys a capture's context menu shows act while the menu is open, as a
// menu's key equivalents do: each is pressed once and its effect awaited.
TEST_F(MenuKeysJourney, TheContextMenusShortcutsActWhileItIsOpen)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(300, 200, 4);
    PictureWindow wallpaper(pattern, QPoint(200, 200));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(wallpaper.pos(), pattern.size());
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();

    const auto openMenu = [&] {
        const QStringList before = windowIds();
        const QPoint click = area.center();
        xdotool({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "3"});
        return TestEnvironment::waitFor([&] { return !newMenu(before).isEmpty(); });
    };
    struct Case {
        const char* keys;
        const char* logLine;
    };
    const Case tools[] = {
        {"super+p", "Tool pen synced"},
        {"super+h", "Tool highlighter synced"},
        {"super+e", "Tool eraser synced"},
        {"super+b", "Tool blur synced"},
    };
    for (const Case& c : tools) {
        const int before = logCount(QString::fromLatin1(c.logLine));
        ASSERT_TRUE(openMenu()) << c.keys;
        ASSERT_TRUE(pressKeys(QString::fromLatin1(c.keys)));
        EXPECT_TRUE(waitForLog(QString::fromLatin1(c.logLine), before + 1, 10s)) << c.keys;
    }

    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(pressKeys(QStringLiteral("super+c")));
    QImage copied;
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s)) << "Super+C copied nothing";
    EXPECT_EQ(copied.size(), area.size());

    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })) << "Super+W left the capture up";
}
