// Pinned captures in the running program on a desktop without a compositor,
// driven only from outside: how taskbars see them, moving one by hand, a
// highlight on a dark capture, ghost mode from the tray with many captures,
// and the administrator's refusal of text recognition.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

using namespace Journey;

namespace {

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray xprop(const QString& window, const QString& property)
{
    return TestEnvironment::runProgram("xprop", {"-id", window, property});
}

// How far a colour is from another, channel by channel.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Light and dark pixels along a row: the ghost capture's dashes have both.
struct RowTones {
    int light = 0;
    int dark = 0;
};
RowTones tonesAlong(const QImage& screen, int y, int fromX, int toX)
{
    RowTones tones;
    for (int x = fromX; x <= toX; ++x) {
        const int grey = qGray(screen.pixel(x, y));
        tones.light += grey > 200;
        tones.dark += grey < 60;
    }
    return tones;
}

// An ordinary window of another program under the captures: it counts the
// presses that reach it.
class PressCounter : public QWidget {
public:
    explicit PressCounter(const QRect& frame)
    {
        setWindowTitle(QStringLiteral("Press counter"));
        setGeometry(frame);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(palette);
        setAutoFillBackground(true);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class PinnedCaptureJourney : public JourneyTest {};

}  // namespace

// A capture is no application window: taskbars and pagers leave it out. Moved
// by hand it follows the pointer from the first pixel, and a release within
// the click distance is still a click (under "single", which closes it).
TEST_F(PinnedCaptureJourney, StaysOffTheTaskbarAndFollowsThePointerFromItsFirstPixel)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 3);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    const QRect area(350, 300, 240, 140);
    ASSERT_TRUE(pin(area));
    const QString capture = captureOver(area);
    ASSERT_FALSE(capture.isEmpty());
    wallpaper.hide();  // it lies above every managed window
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));
    const QByteArray states = xprop(capture, "_NET_WM_STATE");
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << states.toStdString();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_PAGER")) << states.toStdString();

    const QRect before = frameOf(capture);
    const QPoint grip = area.center();
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(grip.x() + 3), QString::number(grip.y() + 2)}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return frameOf(capture).topLeft() == before.topLeft() + QPoint(3, 2); }))
        << "the capture did not follow a move of 3 pixels";
    screenshot(QStringLiteral("moved"));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(waitForLog(QStringLiteral("Overlay closed, remaining overlays: 0")))
        << "a release 3 pixels away was not taken for a click";
}

// A highlight on a dark capture keeps its colour (yellow at half strength over
// #1E1E1E is about #8F8F0F) on screen and in the copy.
TEST_F(PinnedCaptureJourney, HighlightOnADarkCaptureShowsItsColourOnScreenAndInTheCopy)
{
    writePreferences(setUpDone());
    const QColor dark(0x1E, 0x1E, 0x1E);
    PictureWindow wallpaper(filled({400, 300}, dark), QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    const QRect area(350, 300, 240, 140);
    ASSERT_TRUE(pin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, wallpaper.picture(), wallpaper.pos()));
    ASSERT_FALSE(captureOver(area).isEmpty());
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+h")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Highlighter")));
    const int row = 70;
    ASSERT_TRUE(drag(area.topLeft() + QPoint(30, row), area.topLeft() + QPoint(210, row)));

    const QColor highlighted(0x8F, 0x8F, 0x0F);
    QColor shown;
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        shown = grabScreen().pixelColor(area.topLeft() + QPoint(120, row));
        return distance(shown, highlighted) <= 3;
    })) << "on screen: " << shown.name().toStdString();
    screenshot(QStringLiteral("highlight"));

    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+c")));
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s));
    EXPECT_LE(distance(copied.pixelColor(120, row), highlighted), 3) << copied.pixelColor(120, row).name().toStdString();
    EXPECT_EQ(copied.pixelColor(120, 10), dark);
}

// Without a compositor ghost mode is drawn into each capture as a dashed
// edge. Entering and leaving it from the tray with six captures open keeps
// the program running; a capture pinned meanwhile is a ghost at the ghost's
// opacity, and after leaving, a click reaches the captures again.
TEST_F(PinnedCaptureJourney, GhostModeFromTheTrayWithSixCaptures)
{
    writePreferences(setUpDone());
    PictureWindow wallpaper(filled({900, 560}, QColor(128, 128, 128)), QPoint(100, 100));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    QList<QRect> areas;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            areas << QRect(150 + column * 280, 150 + row * 200, 200, 140);
    for (const QRect& area : areas)
        ASSERT_TRUE(pin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(areas.last(), wallpaper.picture(), wallpaper.pos()));
    screenshot(QStringLiteral("six-captures"));

    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Enter Ghost Mode"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Ghost mode enabled globally")));
    const QRect first = areas.first();
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const RowTones tones = tonesAlong(grabScreen(), first.top() + 1, first.left() + 20, first.right() - 20);
        return tones.light > 20 && tones.dark > 20;
    })) << "no dashed edge shows the ghost capture";
    screenshot(QStringLiteral("ghosts"));

    // A ghost lets the pointer through: a click on it reaches the window below
    // and leaves the capture open.
    PressCounter below(QRect(100, 100, 900, 560));
    below.show();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Press counter")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(first) != QString(); }));
    const int closedWhileGhosted = logCount(QStringLiteral("Overlay closed"));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(first.center().x()), QString::number(first.center().y()),
                         "click", "1"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return below.presses > 0; }))
        << "the click on a ghost capture did not reach the window below it";
    EXPECT_EQ(logCount(QStringLiteral("Overlay closed")), closedWhileGhosted) << "the click closed the ghost capture";

    const QRect late(430, 560, 200, 90);
    ASSERT_TRUE(wallpaper.showAndWait());
    ASSERT_TRUE(pin(late));
    wallpaper.hide();
    const QString lateCapture = captureOver(late);
    ASSERT_FALSE(lateCapture.isEmpty());
    // The opacity a compositor would apply: the ghost's 0.3, not the default 1.0.
    const auto opacity = [&] {
        const QByteArray line = xprop(lateCapture, "_NET_WM_WINDOW_OPACITY");
        const qsizetype at = line.indexOf("= ");
        return at < 0 ? 1.0 : line.mid(at + 2).trimmed().toDouble() / 0xFFFFFFFFu;
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return std::abs(opacity() - 0.3) < 0.01; })) << opacity();
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const RowTones tones = tonesAlong(grabScreen(), late.top() + 1, late.left() + 20, late.right() - 20);
        return tones.light > 20 && tones.dark > 20;
    })) << "the capture pinned in ghost mode shows no dashed edge";

    // Leaving rebuilds the tray menu once, after the command, not once per
    // capture from inside the menu's own item.
    const int rebuilds = logCount(QStringLiteral("Status menu rebuilt"));
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Exit Ghost Mode"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Ghost mode disabled globally")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Status menu rebuilt"), rebuilds + 1));
    EXPECT_EQ(logCount(QStringLiteral("Status menu rebuilt")), rebuilds + 1);
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return tonesAlong(grabScreen(), first.top() + 1, first.left() + 20, first.right() - 20).light == 0;
    })) << "the dashed edge stayed after leaving ghost mode";
    screenshot(QStringLiteral("ghosts-gone"));
    ASSERT_EQ(program()->state(), QProcess::Running) << "the program ended on leaving ghost mode";

    // The captures take clicks again: a single click closes one.
    const int closedBefore = logCount(QStringLiteral("Overlay closed"));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(first.center().x()), QString::number(first.center().y()),
                         "click", "1"}));
    EXPECT_TRUE(waitForLog(QStringLiteral("Overlay closed"), closedBefore + 1));
    EXPECT_EQ(program()->state(), QProcess::Running);
}

// With the glowing edge on, the chosen theme gives a pinned capture its
// edge colour.
TEST_F(PinnedCaptureJourney, TheChosenThemeColoursTheCapturesEdge)
{
    const struct { int theme; QColor edge; } themes[] = {
        {0, QColor(Qt::cyan)}, {1, QColor(52, 199, 89)}, {2, QColor(255, 149, 0)},
    };
    PictureWindow wallpaper(filled({400, 300}, QColor(128, 128, 128)), QPoint(300, 250));
    const QRect area(350, 300, 240, 140);
    for (const auto& row : themes) {
        SCOPED_TRACE(testing::Message() << "theme " << row.theme);
        QJsonObject preferences = setUpDone();
        preferences.insert("NeonBorderEnabled", true);
        preferences.insert("SelectedTheme", row.theme);
        writePreferences(preferences);
        QFile::remove(logPath());  // each start waits for its own lines
        ASSERT_TRUE(wallpaper.showAndWait());
        startReadyProgram();
        ASSERT_TRUE(pin(area));
        wallpaper.hide();
        ASSERT_FALSE(captureOver(area).isEmpty());
        QColor shown;
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            shown = grabScreen().pixelColor(area.center().x(), area.top() + 2);
            return distance(shown, row.edge) <= 3;
        })) << "the edge shows " << shown.name().toStdString() << ", not " << row.edge.name().toStdString();
        screenshot(QStringLiteral("theme-%1").arg(row.theme));
        stopProgram();
    }
}

// With text recognition turned off by the administrator, its hotkey says so
// and changes nothing else: the other capture stays in crop mode.
TEST_F(PinnedCaptureJourney, RefusedTextHotkeyLeavesTheOtherCapturesCropModeAlone)
{
    QJsonObject preferences = setUpDone();
    preferences.insert("CloseClickBehavior", "double");
    writePreferences(preferences);
    administerWith(R"({"DisableOCR": true})");

    const QImage pattern = TestEnvironment::patternImage(800, 300, 4);
    PictureWindow wallpaper(pattern, QPoint(200, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    const QRect cropped(250, 300, 240, 140);
    const QRect current(650, 300, 240, 140);
    ASSERT_TRUE(pin(cropped));
    ASSERT_TRUE(pin(current));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(current, pattern, wallpaper.pos()));

    // Crop from the first capture's menu: the seventh item.
    const QPoint click = cropped.center();
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(click.x()), QString::number(click.y()), "click", "3"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        for (const Window& window : windowsOf(pid()))
            if (window.frame.height() > 300 && (window.frame.topLeft() - click).manhattanLength() < 40)
                return true;
        return false;
    }, 10s)) << "no menu opened on the capture";
    ASSERT_TRUE(xdotool({"key", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("Crop mode started")));

    // A click on the other capture makes it the current one; it is ours, so
    // crop mode stays on.
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(current.center().x()),
                         QString::number(current.center().y()), "click", "1"}));
    const int endedBefore = logCount(QStringLiteral("Crop mode ended"));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+t")));
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Text Recognition Disabled"))) << "no refusal shown";
    screenshot(QStringLiteral("refused"));
    EXPECT_EQ(logCount(QStringLiteral("Crop mode ended")), endedBefore) << "the refused command ended crop mode";
    EXPECT_EQ(logCount(QStringLiteral("OCR text selection triggered")), 0);
    activateWindowNamed(QStringLiteral("Text Recognition Disabled"));
    pressKeys(QStringLiteral("Return"));
    EXPECT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Text Recognition Disabled")).isEmpty(); }));
    EXPECT_EQ(logCount(QStringLiteral("Crop mode ended")), endedBefore);
}
