// The pinned capture's window: size and place, zoom, flattening, shape and keys.
#include "OverlayFixture.h"

#include "Annotation/AnnotationLayer.h"
#include "Overlay/CaptureShadow.h"
#include "Capture/RegionCrop.h"
#include "Core/AppNotifications.h"
#include "Core/Constants.h"
#include "Platform/ScreenGrabber.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <limits>

namespace {

TEST_F(OverlayTest, SizeAndPlaceFollowPixelsZoomAndScreen)
{
    struct Case {
        const char* name;
        QSize pixels;
        GlobalRect capture;
        double zoom;
        double dpr;
        GlobalRect frame;
        double recordZoom;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"retina zoom 1", {1000, 600}, {100, 200, 500, 300}, 1.0, 2.0, {100, 200, 500, 300}, 1.0},
        {"retina restored at zoom 2", {1000, 600}, {100, 200, 500, 300}, 2.0, 2.0, {100, 200, 1000, 600}, 2.0},
        {"half size", {800, 600}, {0, 0, 800, 600}, 0.5, 1.0, {0, 0, 400, 300}, 0.5},
        {"past the right edge", {400, 300}, {1700, 100, 400, 300}, 1.0, 1.0, {1520, 100, 400, 300}, 1.0},
        {"wider than the screen", {2400, 300}, {300, 100, 2400, 300}, 1.0, 1.0, {0, 100, 2400, 300}, 1.0},
        {"restored zoom off the table", {400, 300}, {10, 10, 400, 300}, 1.25, 1.0, {10, 10, 400, 300}, 1.0},
        {"restored zoom not a number", {400, 300}, {10, 10, 400, 300}, nan, 1.0, {10, 10, 400, 300}, 1.0},
        {"restored zoom of zero", {400, 300}, {10, 10, 400, 300}, 0.0, 1.0, {10, 10, 400, 300}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayWindow& window = makeOverlay(c.pixels, c.capture, c.zoom, c.dpr);
        EXPECT_EQ(window.frame(), c.frame);
        EXPECT_EQ(window.metadata().zoom, c.recordZoom);
        EXPECT_EQ(window.metadata().scaleFactor, c.dpr);
        EXPECT_EQ(window.sourceDisplayID(), 7u);
        EXPECT_EQ(window.overlayView()->size(), window.size());
    }
}

TEST_F(OverlayTest, RecordIsCopiedAndItsStrokesRestored)
{
    desktop = makeDesktop(2.0);
    CaptureMetadata record(GlobalRect(50, 50, 200, 100), 99);
    record.annotations << Stroke::line(ToolType::pen, {{0.1, 0.1}, {0.9, 0.9}})
                       << Stroke::textLike(ToolType::text, {0.5, 0.5}, CodableColor(1, 0, 0), "note");
    OverlayWindow window(TestEnvironment::patternImage(400, 200), record,
                         OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
    EXPECT_EQ(record.scaleFactor, 2.0);  // the caller's copy keeps its value
    EXPECT_EQ(window.metadata().scaleFactor, 2.0);
    EXPECT_EQ(window.annotationLayer()->getAllStrokes(), record.annotations);
    EXPECT_TRUE(window.hasAnnotations());
    EXPECT_EQ(window.metadata().id, record.id);
}

TEST_F(OverlayTest, ZoomStepsKeepTheCentreAndIgnoreOddValues)
{
    // 800 x 600 pixels at scale 2: 400 x 300 points.
    OverlayWindow& window = makeOverlay({800, 600}, {500, 300, 400, 300}, 1.0, 2.0);
    const GlobalRect before = window.frame();

    window.setZoom(1.25);
    EXPECT_EQ(window.frame(), before);
    EXPECT_EQ(window.metadata().zoom, 1.0);

    window.setZoom(2.0);
    EXPECT_EQ(window.frame().size(), GlobalSize(800, 600));
    EXPECT_EQ(window.frame().center(), before.center());
    EXPECT_EQ(window.metadata().zoom, 2.0);
    EXPECT_EQ(window.annotationLayer()->frame().size(), QSizeF(800, 600));
    // The strokes are redrawn for the new zoom a moment later.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return window.annotationLayer()->currentZoom() == 2.0; }));

    QList<double> seen;
    for (int i = 0; i < 5; ++i) {
        window.toggleZoom();
        seen << window.metadata().zoom;
    }
    EXPECT_EQ(seen, QList<double>({3.0, 0.5, 1.0, 1.5, 2.0}));
}

// Notes what a capture asks the grabber to put on its window at once.
class PutRecordingGrabber : public ScreenGrabber {
public:
    PutRecordingGrabber() : previous_(ScreenGrabber::setShared(this)) {}
    ~PutRecordingGrabber() override { ScreenGrabber::setShared(previous_); }
    Job prepareGrab(DisplayID) override
    {
        return [] { return QImage(); };
    }
    bool putOnWindow(const QImage& image, QWindow* window, int) override
    {
        puts.push_back({image.constBits(), window});
        return true;
    }
    std::vector<std::pair<const uchar*, QWindow*>> puts;

private:
    ScreenGrabber* previous_;
};

// A capture comes as a crop over a screen grab's memory: the grabber puts it
// on the window when first exposed, it is painted without a copy, then keeps a compact copy of its own with the very same
// pixels and lets the grab's memory go, to be filled by the next grab. What
// it shows and flattens for a copy or the cache is still what was selected.
TEST_F(OverlayTest, KeepsACopyOfItsOwnAndLetsTheScreenGrabGo)
{
    desktop = makeDesktop();
    const QImage screen = TestEnvironment::patternImage(640, 400, 9).convertToFormat(QImage::Format_RGB32);
    QImage grabMemory = screen.copy();
    bool givenBack = false;
    {
        const QImage grab(grabMemory.bits(), grabMemory.width(), grabMemory.height(), grabMemory.bytesPerLine(),
                          QImage::Format_RGB32, [](void* flag) { *static_cast<bool*>(flag) = true; }, &givenBack);
        overlay = std::make_unique<OverlayWindow>(RegionCrop::cut(grab, QRect(40, 30, 300, 200)),
                                                  CaptureMetadata(GlobalRect(100, 100, 300, 200), 7),
                                                  OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
    }
    PutRecordingGrabber grabber;
    overlay->show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return givenBack; }, std::chrono::seconds(10)))
        << "the capture still holds the screen grab's memory";
    ASSERT_EQ(grabber.puts.size(), 1u) << "the grab's part was not put on the window once, at its first expose";
    EXPECT_EQ(grabber.puts[0].first, grabMemory.constBits() + 30 * grabMemory.bytesPerLine() + 40 * 4);
    EXPECT_EQ(grabber.puts[0].second, overlay->windowHandle());
    grabMemory.fill(Qt::magenta);  // the next grab

    const QImage selected = screen.copy(40, 30, 300, 200);
    EXPECT_EQ(overlay->capturedImage().format(), QImage::Format_RGB888) << "not kept in its compact form";
    for (const auto& [what, image] : {std::pair{"kept", overlay->capturedImage()},
                                      std::pair{"shown", overlay->overlayView()->image()},
                                      std::pair{"flattened", overlay->renderFlattenedImage()}}) {
        ASSERT_EQ(image.size(), selected.size()) << what;
        int differing = 0;
        for (int y = 0; y < selected.height(); ++y)
            for (int x = 0; x < selected.width(); ++x)
                differing += image.pixel(x, y) != selected.pixel(x, y);
        EXPECT_EQ(differing, 0) << what;
    }
    overlay->overlayView()->repaint();
    const QImage painted = overlay->overlayView()->grab().toImage();
    EXPECT_EQ(painted.pixel(150, 100), selected.pixel(150, 100)) << "the window paints other pixels";
}

TEST_F(OverlayTest, FlatteningKeepsPixelSizeAndBurnsStrokesIn)
{
    OverlayWindow& window = makeOverlay({200, 100}, {100, 100, 200, 100}, 1.0, 1.0);
    const QImage plain = window.renderFlattenedImage();
    EXPECT_EQ(plain, window.capturedImage());

    window.setZoom(3.0);
    Stroke stroke = Stroke::line(ToolType::pen, {{0.0, 0.5}, {1.0, 0.5}}, CodableColor(1, 0, 0), 6);
    window.addStroke(stroke);
    const QImage flat = window.renderFlattenedImage();
    EXPECT_EQ(flat.size(), QSize(200, 100));
    // The red line crosses the middle row; the corners keep the capture's pixels.
    const QColor middle = flat.pixelColor(100, 50);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    EXPECT_EQ(flat.pixel(2, 2), window.capturedImage().pixel(2, 2));
}

TEST_F(OverlayTest, WithoutCompositorTheCornersAreCutByAShape)
{
    OverlayWindow& opaque = makeOverlay();
    EXPECT_FALSE(opaque.testAttribute(Qt::WA_TranslucentBackground));
    const QRegion shape = opaque.windowShape();
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_TRUE(shape.contains(QPoint(10, 0)));
    EXPECT_TRUE(shape.contains(opaque.rect().center()));
    // The native window carries it from its first show, and a new size (a
    // zoom step) gets a new outline.
    opaque.show();
    ASSERT_NE(opaque.windowHandle(), nullptr);
    EXPECT_EQ(opaque.windowHandle()->mask(), shape);
    opaque.setZoom(0.5);
    ASSERT_EQ(opaque.size(), QSize(400, 300));
    EXPECT_EQ(opaque.windowHandle()->mask(), opaque.windowShape());
    EXPECT_TRUE(opaque.windowShape().contains(QPoint(395, 150)));
    EXPECT_FALSE(opaque.windowShape().contains(QPoint(399, 299)));
    // Widget painting is not clipped to it (see applyWindowShape).
    EXPECT_TRUE(opaque.mask().isEmpty());

    compositor.setCompositing(true);
    OverlayWindow& clear = makeOverlay();
    EXPECT_TRUE(clear.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(clear.windowShape().isEmpty());
    clear.show();
    EXPECT_TRUE(clear.windowHandle()->mask().isEmpty());
}

// On a compositing desktop the capture's window draws the capture's shadow in
// a clear margin around it. The margin is no part of the capture: its frame,
// zoom, moves and content view are those of the capture alone. When the
// compositor stops, the margin (which would show black) goes and the shape
// and the edge line come back; when it runs again, so does the shadow.
TEST_F(OverlayTest, TheShadowMarginIsNoPartOfTheCaptureAndFollowsTheCompositor)
{
    compositor.setCompositing(true);
    OverlayWindow& window = makeOverlay({400, 300}, {100, 100, 400, 300});
    const int m = CaptureShadow::margin;
    EXPECT_TRUE(window.showsShadow());
    EXPECT_EQ(window.frame(), GlobalRect(100, 100, 400, 300));
    EXPECT_EQ(window.size(), QSize(400 + 2 * m, 300 + 2 * m));
    EXPECT_EQ(view().geometry(), QRect(m, m, 400, 300));
    EXPECT_EQ(view().edgeCue(), OverlayContentView::EdgeCue::none);
    EXPECT_TRUE(view().shadowBeneath());

    window.setZoom(0.5);
    EXPECT_EQ(window.frame().size(), GlobalSize(200, 150));
    EXPECT_EQ(view().geometry(), QRect(m, m, 200, 150));
    window.setFrameOrigin({300, 250});
    EXPECT_EQ(window.frame(), GlobalRect(300, 250, 200, 150));

    compositor.setCompositing(false);
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !window.showsShadow(); }, std::chrono::seconds(5)));
    EXPECT_EQ(window.frame(), GlobalRect(300, 250, 200, 150));
    EXPECT_EQ(window.size(), QSize(200, 150));
    EXPECT_EQ(view().geometry(), QRect(0, 0, 200, 150));
    EXPECT_EQ(view().edgeCue(), OverlayContentView::EdgeCue::shadowLine);
    EXPECT_FALSE(window.windowShape().isEmpty());

    compositor.setCompositing(true);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.showsShadow(); }, std::chrono::seconds(5)));
    EXPECT_EQ(window.frame(), GlobalRect(300, 250, 200, 150));
    EXPECT_EQ(view().geometry(), QRect(m, m, 200, 150));
    EXPECT_TRUE(window.windowShape().isEmpty());
}

TEST_F(OverlayTest, ToolShortcutsWorkFromAnyWindowOfTheApplication)
{
    makeOverlay();
    QLineEdit elsewhere;  // another window of ours, with keyboard focus
    struct Case { Qt::Key key; Qt::KeyboardModifiers extra; std::optional<ToolType> tool; };
    const Case cases[] = {
        {Qt::Key_P, Qt::NoModifier, ToolType::pen},
        {Qt::Key_H, Qt::ShiftModifier, ToolType::highlighter},
        {Qt::Key_E, Qt::ControlModifier, ToolType::eraser},
        {Qt::Key_T, Qt::NoModifier, ToolType::text},
        {Qt::Key_M, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        tools.setCurrentTool(ToolType::blur);
        QTest::keyClick(&elsewhere, c.key, Qt::MetaModifier | Qt::AltModifier | c.extra);
        EXPECT_EQ(tools.currentTool(), c.tool) << c.key;
    }
    EXPECT_TRUE(elsewhere.text().isEmpty());  // consumed before the field saw them

    // Without both modifiers nothing changes and the key goes on.
    tools.setCurrentTool(ToolType::blur);
    QTest::keyClick(&elsewhere, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(&elsewhere, Qt::Key_P);
    EXPECT_EQ(tools.currentTool(), ToolType::blur);
}

TEST_F(OverlayTest, EscapeClearsTheToolAndLettersPassThrough)
{
    OverlayWindow& window = makeOverlay();
    tools.setCurrentTool(ToolType::pen);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(window.handleContentViewKey(letter));
    EXPECT_EQ(tools.currentTool(), ToolType::pen);

    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_EQ(tools.currentTool(), std::nullopt);
    // Escape with nothing to clear is still taken.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(window.handleContentViewKey(escape));
}

TEST_F(OverlayTest, TwoOverlaysActOnOneShortcutOnce)
{
    makeOverlay();
    auto second = std::make_unique<OverlayWindow>(TestEnvironment::patternImage(100, 100),
                                                  CaptureMetadata(GlobalRect(0, 0, 100, 100), 7),
                                                  OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
    const int changes = tools.toolChanges;
    QTest::keyClick(second->overlayView(), Qt::Key_E, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(tools.currentTool(), ToolType::eraser);
    EXPECT_EQ(tools.toolChanges, changes + 1);
    second.reset();
    // The remaining overlay still answers once the other one is gone.
    QTest::keyClick(&view(), Qt::Key_P, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(tools.currentTool(), ToolType::pen);
}

}  // namespace
