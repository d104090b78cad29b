// The instruments of a pinned capture in the running program, driven as a
// user does: the colour picker copies the desktop's colour, the loupe follows
// the pointer over both monitors and closes on a right click on the desktop,
// and a ruler guide is dragged out, read and dragged away.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

using namespace Journey;

namespace {

const QRgb tan = qRgb(0xC8, 0x96, 0x64);

// Splits the one Xvfb screen into two monitors side by side for as long as it lives.
class TwoMonitors {
public:
    TwoMonitors()
    {
        TestEnvironment::runProgram("xrandr", {"--setmonitor", "instruments-left", "960/254x1080/286+0+0", "screen"}, &ok);
        bool right = false;
        TestEnvironment::runProgram("xrandr", {"--setmonitor", "instruments-right", "960/254x1080/286+960+0", "none"},
                                    &right);
        ok = ok && right && TestEnvironment::waitFor([] { return QGuiApplication::screens().size() == 2; });
    }
    ~TwoMonitors()
    {
        TestEnvironment::runProgram("xrandr", {"--delmonitor", "instruments-left"});
        TestEnvironment::runProgram("xrandr", {"--delmonitor", "instruments-right"});
        TestEnvironment::waitFor([] { return QGuiApplication::screens().size() == 1; });
    }
    bool ok = false;
};

class InstrumentsJourney : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        bool ok = false;
        TestEnvironment::runProgram("xsetroot", {"-solid", "#C89664"}, &ok);
        ASSERT_TRUE(ok) << "xsetroot failed";
        QJsonObject preferences = setUpDone();
        preferences.insert("ShowTool_Magnify", true);
        preferences.insert("ShowTool_ColorPicker", true);
        preferences.insert("ShowTool_Rulers", true);
        preferences.insert("ShowInDock", false);
        writePreferences(preferences);
    }

    // Right-clicks `at` on the capture, waits for its menu and chooses the
    // item `steps` down from the top (the instruments follow the tools, the
    // zoom, opacity and lock items: colour picker 13, magnify 14, rulers 15).
    bool choose(QPoint at, int steps, const QStringList& then = {"Return"})
    {
        const auto menuShown = [&] {
            for (const Window& window : windowsOf(pid()))
                // Its corner is at the click, unless it is too tall to fit below it.
                if (window.frame.height() > 300 && std::abs(window.frame.left() - at.x()) < 40 &&
                    window.frame.top() <= at.y() + 40 && window.frame.bottom() >= at.y())
                    return true;
            return false;
        };
        if (!xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"}) ||
            !TestEnvironment::waitFor(menuShown, 10s))
            return false;
        QStringList keys{"key"};
        for (int i = 0; i < steps; ++i)
            keys << "Down";
        keys << then;
        return xdotool(keys);
    }

    // The program's visible 200 x 200 point window: the loupe.
    std::optional<QRect> loupeFrame(int scale = 1) const
    {
        for (const Window& window : windowsOf(pid()))
            if (window.frame.size() == QSize(200, 200) * scale)
                return window.frame;
        return std::nullopt;
    }
    // How much of the loupe's inside shows the desktop's colour.
    static double tanShare(const QImage& screen, const QRect& loupe)
    {
        // The grid lies faintly over every cell, so near counts as the colour.
        const auto nearTan = [](QRgb c) {
            return std::abs(qRed(c) - qRed(tan)) + std::abs(qGreen(c) - qGreen(tan)) + std::abs(qBlue(c) - qBlue(tan)) < 60;
        };
        int tanCount = 0, all = 0;
        for (int y = loupe.top() + 20; y < loupe.bottom() - 20; ++y)
            for (int x = loupe.left() + 20; x < loupe.right() - 20; ++x, ++all)
                tanCount += nearTan(screen.pixel(x, y));
        return all ? double(tanCount) / all : 0;
    }
    // A small window of ours beside `pointer`: the toast that confirms a copy.
    std::optional<QRect> toastFrame(QPoint pointer, int scale = 1) const
    {
        for (const Window& window : windowsOf(pid())) {
            const QSize size = window.frame.size() / scale;
            const QPoint offset = window.frame.center() - pointer;
            if (size.width() >= 60 && size.width() <= 240 && size.height() >= 25 && size.height() <= 60 &&
                std::abs(offset.x()) < 200 * scale && std::abs(offset.y()) < 200 * scale)
                return window.frame;
        }
        return std::nullopt;
    }
    bool movePointer(QPoint to) { return xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())}); }

    // The picker's copy of the desktop's tan (#C89664): its three lines on the
    // clipboard, confirmed by a toast beside the pointer whose dark panel
    // shows above the loupe once the window has painted. The toast goes after
    // two seconds and the clipboard keeps, so the toast is looked for first,
    // its window and its pixels in one go.
    void expectCopiedWithToast(QString& copied, std::optional<QRect>& toast, QPoint pointer, int scale = 1)
    {
        const bool shown = TestEnvironment::waitFor([&] {
            toast = toastFrame(pointer, scale);
            const QImage panel = toast ? grabScreen().copy(*toast) : QImage();
            return !panel.isNull() && qGray(panel.pixel(panel.width() / 2, panel.height() / 6)) < 80;
        });
        if (!shown) {
            QString windows;
            for (const Window& window : windowsOf(pid()))
                windows += QStringLiteral(" %1x%2+%3+%4").arg(window.frame.width()).arg(window.frame.height()).arg(window.frame.x()).arg(window.frame.y());
            ADD_FAILURE() << (toast ? "the toast's dark panel is not on top" : "no toast showed") << "; our windows now:" << windows.toStdString();
        }
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return (copied = clipboardText()) == "HEX  #C89664\nRGB  200, 150, 100\nHSL 30, 47, 58\n"; }))
            << "the clipboard holds: " << copied.toStdString();
        screenshot(QStringLiteral("picker-copied"));
    }
};

}  // namespace

TEST_F(InstrumentsJourney, PickerCopiesTheDesktopColourAndTheLoupeFollowsOverBothMonitors)
{
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.ok) << "could not split the screen into two monitors";
    const QImage pattern = TestEnvironment::patternImage(400, 300, 9);
    PictureWindow wallpaper(pattern, QPoint(200, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    // Another program's window, away from everything else.
    PictureWindow otherWindow(TestEnvironment::patternImage(300, 200, 4), QPoint(1000, 100));
    ASSERT_TRUE(otherWindow.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(220, 270, 240, 180);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));

    // The colour picker: a click on the desktop copies its colour.
    ASSERT_TRUE(choose(area.center(), 13)) << "no menu on the capture";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return loupeFrame().has_value(); })) << "the picker shows no loupe";
    ASSERT_TRUE(movePointer({700, 800}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const std::optional<QRect> frame = loupeFrame();
        return frame && tanShare(grabScreen(), *frame) > 0.5;
    })) << "the picker's loupe does not show the desktop";
    screenshot(QStringLiteral("picker"));
    ASSERT_TRUE(xdotool({"click", "1"}));
    QString copied;
    std::optional<QRect> toast;
    expectCopiedWithToast(copied, toast, {700, 800});
    // A pick on the capture itself: the click is the picker's, and the
    // capture it lands on never covers the toast.
    const QPoint onCapture = area.center() + QPoint(-60, 30);
    ASSERT_TRUE(movePointer(onCapture));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !toastFrame({700, 800}).has_value(); }, 10s)) << "the first toast stayed";
    ASSERT_TRUE(xdotool({"click", "1"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        toast = toastFrame(onCapture);
        const QImage shown = toast ? grabScreen().copy(*toast) : QImage();
        return !shown.isNull() && qGray(shown.pixel(shown.width() / 2, 2)) < 80;
    })) << (toast ? "the toast is not on top" : "no toast showed");
    screenshot(QStringLiteral("picker-copied-on-capture"));
    // A pick on another program's window, which the window manager raises
    // for the click: the toast still shows above it.
    const QPoint onOtherWindow = otherWindow.geometry().center();
    ASSERT_TRUE(movePointer(onOtherWindow));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !toastFrame(onCapture).has_value(); }, 10s)) << "the toast stayed";
    ASSERT_TRUE(xdotool({"click", "1"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        toast = toastFrame(onOtherWindow);
        const QImage shown = toast ? grabScreen().copy(*toast) : QImage();
        return !shown.isNull() && qGray(shown.pixel(shown.width() / 2, 2)) < 80;
    })) << (toast ? "the toast is hidden under the window the click raised" : "no toast showed");
    screenshot(QStringLiteral("picker-copied-on-another-window"));
    otherWindow.hide();
    // A right click on the desktop ends it.
    ASSERT_TRUE(xdotool({"click", "3"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !loupeFrame().has_value(); })) << "the picker stayed on";
    // The window manager answers the same click with its desktop menu.
    ASSERT_TRUE(xdotool({"key", "Escape"}));

    // The loupe at 3x: it follows the pointer on the left monitor...
    ASSERT_TRUE(choose(area.center(), 14, {"Right", "Return"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return loupeFrame().has_value(); })) << "no loupe opened";
    const QPoint left(650, 600);
    ASSERT_TRUE(movePointer(left));
    const QRect expectedLeft(left.x() + 120 - 100, left.y() + 124 - 100, 200, 200);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return loupeFrame() == expectedLeft; }))
        << "the loupe did not follow the pointer";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return tanShare(grabScreen(), expectedLeft) > 0.5; }))
        << "the loupe does not show the desktop under the pointer";
    screenshot(QStringLiteral("loupe-left"));
    // ... shows the capture's pixels when over it ...
    ASSERT_TRUE(movePointer(area.center()));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const std::optional<QRect> frame = loupeFrame();
        return frame && frame->contains(area.center() + QPoint(120, 124)) && tanShare(grabScreen(), *frame) < 0.1;
    })) << "the loupe does not show the capture under the pointer";
    // ... and on the right monitor.
    const QPoint right(1400, 500);
    ASSERT_TRUE(movePointer(right));
    const QRect expectedRight(right.x() + 120 - 100, right.y() + 124 - 100, 200, 200);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return loupeFrame() == expectedRight; }))
        << "the loupe did not follow onto the second monitor";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return tanShare(grabScreen(), expectedRight) > 0.5; }));
    screenshot(QStringLiteral("loupe-right"));

    // A right click on the desktop closes it.
    ASSERT_TRUE(xdotool({"click", "3"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !loupeFrame().has_value(); })) << "the loupe stayed open";
    ASSERT_TRUE(xdotool({"key", "Escape"}));  // the window manager's desktop menu
}

TEST_F(InstrumentsJourney, AGuideIsDraggedOutOfTheRulerReadAndDraggedAway)
{
    const QImage pattern(400, 300, QImage::Format_RGB32);
    QImage white = pattern;
    white.fill(Qt::white);
    PictureWindow wallpaper(white, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(320, 270, 300, 220);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, white, wallpaper.pos()));

    ASSERT_TRUE(choose(area.center(), 15));
    // The top band darkens the capture's top 20 rows.
    const auto bandShown = [&] {
        const QImage screen = grabScreen();
        return qGray(screen.pixel(area.left() + 150, area.top() + 12)) < 140;
    };
    ASSERT_TRUE(TestEnvironment::waitFor(bandShown)) << "no rulers over the capture";

    // From the top band to column 180, row 100 of the capture's pixels.
    const QPoint spot = area.topLeft() + QPoint(200, 120);
    ASSERT_TRUE(drag(area.topLeft() + QPoint(120, 10), spot));
    const auto cyanAt = [&](int x) {
        const QImage screen = grabScreen();
        int cyan = 0;
        for (int y = area.top() + 30; y < area.bottom() - 10; ++y)
            cyan += (screen.pixel(x, y) & 0xffffff) == 0x00ffff;
        return cyan;
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return cyanAt(spot.x()) > 60; })) << "no guide at the spot";
    EXPECT_EQ(cyanAt(spot.x() + 3), 0);

    // The hover box beside the pointer on the guide: dark, right of and below it.
    ASSERT_TRUE(movePointer(spot + QPoint(0, 30)));
    const auto boxShown = [&] {
        const QImage screen = grabScreen();
        return qGray(screen.pixel(spot.x() + 11, spot.y() + 30 + 12)) < 100;
    };
    EXPECT_TRUE(TestEnvironment::waitFor(boxShown)) << "no measurement box beside the pointer";
    screenshot(QStringLiteral("guide"));
    // It reads the guide's column and the pointer's row, in the capture's pixels.
    // Dark text on light paper for the recogniser; the white capture around the box stays white.
    QImage box = grabScreen().copy(QRect(spot.x() + 10, spot.y() + 30, 110, 22)).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if ((box.pixel(x, y) & 0xffffff) != 0xffffff)
                box.setPixel(x, y, box.pixel(x, y) ^ 0xffffff);
    box = box.scaled(box.size() * 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString boxFile = QDir::tempPath() + QStringLiteral("/instruments-box-%1.png").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(box.save(boxFile));
    // The tesseract program reads it as one line of text.
    bool ok = false;
    qputenv("OMP_THREAD_LIMIT", "1");  // one small line: threads only slow it down on a busy machine
    QString read = QString::fromUtf8(TestEnvironment::runProgram("tesseract", {boxFile, "-", "--psm", "7"}, &ok, 60000));
    QFile::remove(boxFile);
    ASSERT_TRUE(ok) << "tesseract failed";
    read.remove(QLatin1Char(' '));
    EXPECT_TRUE(read.startsWith("X:180,") && read.contains(":130")) << "the box reads: " << read.toStdString();

    // Into the left band: the guide is gone.
    ASSERT_TRUE(drag(spot + QPoint(0, 60), QPoint(area.left() + 8, spot.y() + 60)));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return cyanAt(spot.x()) == 0; })) << "the guide is still there";
    screenshot(QStringLiteral("guide-gone"));
}

// At a device-pixel ratio of 2 the colour is read from the right device pixel
// and the loupe, 400 device pixels wide, stands beside the pointer.
TEST_F(InstrumentsJourney, AtTwiceTheScale)
{
    const QImage pattern = TestEnvironment::patternImage(400, 300, 9);
    PictureWindow wallpaper(pattern, QPoint(200, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    QProcessEnvironment scaled;
    scaled.insert("QT_SCALE_FACTOR", "2");
    startReadyProgram({}, scaled);
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(220, 270, 240, 180);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos(), 2 * pinnedCorner));

    ASSERT_TRUE(choose(area.center(), 13)) << "no menu on the capture";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return loupeFrame(2).has_value(); })) << "the picker shows no loupe";
    ASSERT_TRUE(movePointer({700, 900}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const std::optional<QRect> frame = loupeFrame(2);
        return frame && tanShare(grabScreen(), *frame) > 0.5;
    })) << "the picker's loupe does not show the desktop";
    screenshot(QStringLiteral("picker-2x"));
    ASSERT_TRUE(xdotool({"click", "1"}));
    QString copied;
    std::optional<QRect> toast;
    expectCopiedWithToast(copied, toast, {700, 900}, 2);
    // One device pixel of the capture, read through the picker.
    const QPoint onCapture = area.topLeft() + QPoint(101, 67);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(onCapture.x()), QString::number(onCapture.y()), "click", "1"}));
    const QRgb expected = pattern.pixel(onCapture - wallpaper.pos());
    const QString hex = QStringLiteral("HEX  #") + QStringLiteral("%1").arg(expected & 0xffffff, 6, 16, QLatin1Char('0')).toUpper();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return (copied = clipboardText()).startsWith(hex + "\n"); }))
        << "expected " << hex.toStdString() << ", the clipboard holds: " << copied.toStdString();
    ASSERT_TRUE(xdotool({"mousemove", "700", "900", "click", "3"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !loupeFrame(2).has_value(); })) << "the picker stayed on";
    ASSERT_TRUE(xdotool({"key", "Escape"}));

    ASSERT_TRUE(choose(area.center(), 14, {"Right", "Return"}));
    const QPoint pointer(700, 500);
    ASSERT_TRUE(movePointer(pointer));
    // 120 points right of and 124 below the pointer, in device pixels.
    const QRect expectedFrame(pointer.x() + 240 - 200, pointer.y() + 248 - 200, 400, 400);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return loupeFrame(2) == expectedFrame; }))
        << "the loupe did not follow the pointer";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return tanShare(grabScreen(), expectedFrame) > 0.5; }));
    screenshot(QStringLiteral("loupe-2x"));
    ASSERT_TRUE(xdotool({"click", "3"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !loupeFrame(2).has_value(); })) << "the loupe stayed open";
    ASSERT_TRUE(xdotool({"key", "Escape"}));

    // The rulers: 40 device pixels of band, a guide dragged out of it.
    ASSERT_TRUE(choose(area.center(), 15));
    // The band darkens the capture under it to 40 percent.
    const auto bandShown = [&] {
        const QImage screen = grabScreen();
        double shown = 0, captured = 0;
        for (int x = area.left() + 60; x < area.right() - 10; ++x) {
            shown += qGray(screen.pixel(x, area.top() + 25));
            captured += qGray(pattern.pixel(QPoint(x, area.top() + 25) - wallpaper.pos()));
        }
        return shown < 0.5 * captured;
    };
    ASSERT_TRUE(TestEnvironment::waitFor(bandShown)) << "no rulers over the capture";
    ASSERT_TRUE(drag(area.topLeft() + QPoint(120, 20), area.topLeft() + QPoint(160, 120)));
    ASSERT_TRUE(movePointer(area.topLeft() + QPoint(100, 100)));
    screenshot(QStringLiteral("rulers-2x"));
}
