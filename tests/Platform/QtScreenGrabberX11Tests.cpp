// The real screen grab on an X server: the display's pixels, opaque, every
// image staying what it showed while later grabs reuse the memory of earlier
// ones, and a part of a grab put on a window by the server itself.
#include "Platform/Desktop.h"
#include "Platform/QtScreenGrabber.h"
#include "support/PatternWindow.h"
#include "support/TestEnvironment.h"

#include <QPainter>
#include <QSurfaceFormat>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Where the pattern window stands: across the first bands a grab is read
// in, at either test screen size.
const QRect kPatternArea(100, 450, 320, 200);

QImage patternIn(const QImage& grab)
{
    return grab.copy(kPatternArea).convertToFormat(QImage::Format_RGB32);
}

// `area` of `held`, a grab, sharing its memory as a capture's crop does.
QImage partOf(const QImage& held, const QRect& area)
{
    return QImage(held.constBits() + area.top() * held.bytesPerLine() + area.left() * 4, area.width(), area.height(),
                  held.bytesPerLine(), QImage::Format_RGB32);
}

// Read as words, the way our PNG writer and conversions read them: a pad
// byte left 0 would make the pixel transparent.
bool everyWordOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0xff)
                return false;
        }
    }
    return true;
}

}  // namespace

TEST(QtScreenGrabberX11, EveryGrabKeepsWhatTheDisplayShowedThen)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";
    const std::optional<DesktopScreen> screen = Desktop::shared().primaryScreen();
    ASSERT_TRUE(screen.has_value());
    QtScreenGrabber grabber;
    const auto grab = [&] { return grabber.grabDisplay(screen->displayID); };

    PatternWindow window(kPatternArea, 1);
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return patternIn(grab()) == window.image; }));
    const QImage firstPattern = window.image;
    QImage first = grab();
    EXPECT_EQ(first.size(), QSize(int(screen->frame.width), int(screen->frame.height)));
    EXPECT_TRUE(everyWordOpaque(first));

    // A grab while the first image is still held must not write over it.
    window.setSeed(2);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return patternIn(grab()) == window.image; }));
    QImage second = grab();
    EXPECT_EQ(patternIn(second), window.image);
    EXPECT_EQ(patternIn(first), firstPattern);
    EXPECT_TRUE(everyWordOpaque(second));

    // Once both are let go of, the next grab shows the display as it is now.
    first = QImage();
    second = QImage();
    window.setSeed(3);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return patternIn(grab()) == window.image; }));
    const QImage third = grab();
    EXPECT_EQ(patternIn(third), window.image);
    EXPECT_TRUE(everyWordOpaque(third));
}

// A window that never paints: whatever shows in it, the server put there.
class UnpaintedWindow : public QWindow {
public:
    explicit UnpaintedWindow(QRect geometry)
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(geometry);
    }
};

TEST(QtScreenGrabberX11, APartOfAHeldGrabIsPutOnAWindowOfItsSizeOnly)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";
    const std::optional<DesktopScreen> screen = Desktop::shared().primaryScreen();
    ASSERT_TRUE(screen.has_value());
    QtScreenGrabber grabber;
    const auto grab = [&] { return grabber.grabDisplay(screen->displayID); };

    PatternWindow pattern(kPatternArea, 4);
    pattern.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return patternIn(grab()) == pattern.image; }));
    const QImage held = grab();
    // The pattern's middle, as a crop sharing the grab's memory.
    const QRect inner = kPatternArea.adjusted(20, 30, -40, -50);
    const QImage part = partOf(held, inner);
    ASSERT_EQ(part, pattern.image.copy(inner.translated(-kPatternArea.topLeft())));
    pattern.hide();

    const QRect elsewhere(QPoint(800, 300), inner.size());
    const auto shownThere = [&] { return grab().copy(elsewhere).convertToFormat(QImage::Format_RGB32); };
    const QImage before = shownThere();
    ASSERT_NE(before, part);

    // Another size, or a copy that is no part of a grab: left to the paint.
    UnpaintedWindow wider(QRect(elsewhere.topLeft(), elsewhere.size() + QSize(1, 0)));
    wider.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return wider.isExposed(); }));
    EXPECT_FALSE(grabber.putOnWindow(part, &wider));
    wider.destroy();

    UnpaintedWindow window(elsewhere);
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isExposed(); }));
    EXPECT_FALSE(grabber.putOnWindow(part.copy(), &window));
    EXPECT_TRUE(grabber.putOnWindow(part, &window));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return shownThere() == part; }));
}

// Under a compositor a capture's window has an alpha channel and is larger
// than the capture by the margin its shadow is drawn in: the part goes in its
// middle and the margin is made clear. An opaque window has no clear margin
// to give, and a window of another size is left to its paint.
TEST(QtScreenGrabberX11, APartOfAHeldGrabGoesInTheMiddleOfAnAlphaWindowWithItsMarginClear)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";
    const std::optional<DesktopScreen> screen = Desktop::shared().primaryScreen();
    ASSERT_TRUE(screen.has_value());
    QtScreenGrabber grabber;
    const auto grab = [&] { return grabber.grabDisplay(screen->displayID); };

    PatternWindow pattern(kPatternArea, 6);
    pattern.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return patternIn(grab()) == pattern.image; }));
    const QImage held = grab();
    const QRect inner = kPatternArea.adjusted(10, 20, -30, -40);
    const QImage part = partOf(held, inner);
    pattern.hide();

    constexpr int margin = 12;
    const QRect frame(QPoint(800, 300), inner.size() + QSize(2 * margin, 2 * margin));
    const QRect middle = frame.adjusted(margin, margin, -margin, -margin);

    UnpaintedWindow opaque(frame);
    opaque.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return opaque.isExposed(); }));
    EXPECT_FALSE(grabber.putOnWindow(part, &opaque, margin));
    opaque.destroy();

    QSurfaceFormat withAlpha;
    withAlpha.setAlphaBufferSize(8);
    UnpaintedWindow window(frame);
    window.setFormat(withAlpha);
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isExposed(); }));
    EXPECT_FALSE(grabber.putOnWindow(part, &window, margin + 1));
    EXPECT_TRUE(grabber.putOnWindow(part, &window, margin));
    // Without a compositor the server shows a clear pixel as black.
    const auto marginClear = [&](const QImage& shown) {
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            for (int x = frame.left(); x <= frame.right(); ++x)
                if (!middle.contains(x, y) && (shown.pixel(x, y) & 0xffffff) != 0)
                    return false;
        return true;
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QImage shown = grab();
        return shown.copy(middle).convertToFormat(QImage::Format_RGB32) == part && marginClear(shown);
    }));
}

// A picture made a window's background before its map is what the window
// shows the moment it is mapped, though the window never paints: a part of a
// held grab (its rows as wide as the screen's, shown from the grab's own
// memory), a picture in three bytes a pixel as the cache reads one back, and
// that picture again once the first window's background was cleared and the
// memory it was shown from went back.
TEST(QtScreenGrabberX11, APictureMadeAWindowsBackdropIsWhatTheWindowShowsAtItsMap)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";
    const std::optional<DesktopScreen> screen = Desktop::shared().primaryScreen();
    ASSERT_TRUE(screen.has_value());
    QtScreenGrabber grabber;
    const auto grab = [&] { return grabber.grabDisplay(screen->displayID); };

    PatternWindow pattern(kPatternArea, 9);
    pattern.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return patternIn(grab()) == pattern.image; }));
    QImage held = grab();
    const QRect inner = kPatternArea.adjusted(10, 20, -30, -40);
    QImage part = partOf(held, inner);
    const QImage expected = pattern.image.copy(inner.translated(-kPatternArea.topLeft()));
    ASSERT_EQ(part, expected);
    pattern.hide();

    const QRect elsewhere(QPoint(700, 250), inner.size());
    const auto shownThere = [&] { return grab().copy(elsewhere).convertToFormat(QImage::Format_RGB32); };
    const auto showsAtMap = [&](const QImage& picture) {
        // Nothing of the picture there before: a window that showed what lay
        // under it would not pass for one that shows its background.
        if (!TestEnvironment::waitFor([&] { return shownThere() != expected; }))
            return false;
        UnpaintedWindow window(elsewhere);
        window.create();
        if (!grabber.setWindowBackdrop(picture, &window))
            return false;
        window.show();
        const bool shown = TestEnvironment::waitFor([&] { return window.isExposed() && shownThere() == expected; });
        grabber.clearWindowBackdrop(&window);
        return shown;
    };
    EXPECT_TRUE(showsAtMap(part)) << "a part of a held grab";
    const QImage threeBytes = part.convertToFormat(QImage::Format_RGB888);
    part = QImage();
    held = QImage();  // the grab's memory is free for the next picture
    EXPECT_TRUE(showsAtMap(threeBytes)) << "a picture in three bytes a pixel";
    EXPECT_TRUE(showsAtMap(threeBytes)) << "the same picture after the first background was cleared";
    // The grabs go on through that memory.
    PatternWindow again(kPatternArea, 3);
    again.show();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return patternIn(grab()) == again.image; }));
}

// A selection panel's first showing: the server puts the grab on an opaque
// window of its size and lays a translucent veil over it, and the window
// shows what a painter's fill of that colour over the same pixels shows, the
// picture the panel's own paint brings a moment later. Only an opaque window
// takes a veil.
TEST(QtScreenGrabberX11, AVeiledGrabShowsWhatAPainterFillingTheVeilOverItShows)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";
    const std::optional<DesktopScreen> screen = Desktop::shared().primaryScreen();
    ASSERT_TRUE(screen.has_value());
    QtScreenGrabber grabber;
    const auto grab = [&] { return grabber.grabDisplay(screen->displayID); };

    PatternWindow pattern(kPatternArea, 7);
    pattern.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return patternIn(grab()) == pattern.image; }));
    const QImage held = grab();
    const QImage part = partOf(held, kPatternArea);
    pattern.hide();

    const QRect elsewhere(QPoint(800, 300), kPatternArea.size());
    const auto shownThere = [&] { return grab().copy(elsewhere).convertToFormat(QImage::Format_RGB32); };

    QSurfaceFormat withAlpha;
    withAlpha.setAlphaBufferSize(8);
    UnpaintedWindow translucent(elsewhere);
    translucent.setFormat(withAlpha);
    translucent.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return translucent.isExposed(); }));
    EXPECT_FALSE(grabber.putVeiledOnWindow(part, &translucent, QColor(0, 0, 0, 51)));
    translucent.destroy();

    const QColor veils[] = {QColor(0, 0, 0, 51), QColor(255, 40, 0, 128), QColor(0, 0, 0, 0)};
    for (const QColor& veil : veils) {
        SCOPED_TRACE(veil.name(QColor::HexArgb).toStdString());
        QImage expected = part.copy();
        {
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), veil);
        }
        UnpaintedWindow window(elsewhere);
        window.show();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isExposed(); }));
        EXPECT_TRUE(grabber.putVeiledOnWindow(part, &window, veil));
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return shownThere() == expected; }));
        window.destroy();
    }
}
