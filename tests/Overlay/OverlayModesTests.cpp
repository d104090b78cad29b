// The capture's modes through its window on the offscreen platform: locks and
// their badges, ghost mode, rulers, both crops, the highlight and the toast,
// and smart restore.
#include "OverlayFixture.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/AppNotifications.h"
#include "Overlay/CropHandle.h"
#include "Overlay/NeonFeedbackLayer.h"
#include "Platform/ClickThrough.h"
#include "Platform/FrontmostApplication.h"
#include "Platform/Layer.h"
#include "Platform/WorkspacePresence.h"
#include "Utilities/SmartRestoreManager.h"
#include "support/FakeClickThrough.h"
#include "support/FakeFrontmostApplication.h"
#include "support/FakeWorkspacePresence.h"

#include <QLabel>
#include <QSignalSpy>

namespace {

// Looks at the direct sublayers of the view's layer only. It returns every match rather than the
// first, so a test can tell one badge from two, and can see from an empty result that a badge was
// removed.
std::vector<std::shared_ptr<Layer>> sublayersNamed(OverlayContentView& view, const QString& name)
{
    std::vector<std::shared_ptr<Layer>> found;
    for (const auto& layer : view.layer().sublayers()) {
        if (layer->name() == name)
            found.push_back(layer);
    }
    return found;
}

const CodableColor red = CodableColor::fromHex(QStringLiteral("#FF0000"));

// Thresholds instead of an exact match leave room for blending at a dot's edge and for conversion
// between image formats.
bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// A short thick red dot at a pixel of the image shown (top-left based).
Stroke dotAtPixel(QPoint pixel, QSize image)
{
    // Strokes hold positions as fractions of the image with y up, so the row is flipped. Pixel
    // (50, 50) of an 800 x 600 image becomes (0.0625, 0.917).
    const QPointF p(pixel.x() / double(image.width()), 1 - pixel.y() / double(image.height()));
    // The second point lies 0.0005 of the width away, 0.4 pixels on an 800-pixel image, so the
    // 12-wide line shows as a dot around the pixel asked for.
    return Stroke::line(ToolType::pen, {p, p + QPointF(0.0005, 0)}, red, 12, 1);
}

bool redNear(const QImage& image, QPoint pixel)
{
    // Reads exactly one pixel. The dot's thickness is what absorbs small rounding shifts. A pixel
    // outside the image gives an invalid colour, which counts as not red, so check the image's
    // size before trusting a false.
    return isRed(image.pixelColor(pixel));
}

}  // namespace

// --- Locks -------------------------------------------------------------------------

TEST_F(OverlayTest, LockBadgesAreSingleAndFollowTheSize)
{
    // The last two arguments are zoom and scale: 800 x 600 pixels at scale 2 make a view of 400 x
    // 300 points.
    OverlayWindow& window = makeOverlay({800, 600}, {100, 100, 400, 300}, 1.0, 2.0);
    window.setLocked(true);
    window.setLocked(true);
    window.setLockToDisplay(true);
    // These must be ASSERTs: the frame checks below index element 0, which would be undefined on
    // an empty vector.
    ASSERT_EQ(sublayersNamed(view(), "LockIcon").size(), 1u);
    ASSERT_EQ(sublayersNamed(view(), "DisplayLockIcon").size(), 1u);

    // Zoom doubles the 400-point width to 800. The badges must be placed again from the new size:
    // 800 - 30 = 770, which leaves a 10-point margin beside a 20-point badge.
    window.setZoom(2.0);
    const double w = view().width();
    const double h = view().height();
    EXPECT_EQ(w, 800);
    EXPECT_EQ(sublayersNamed(view(), "LockIcon")[0]->frame(), QRectF(w - 30, 10, 20, 20));
    EXPECT_EQ(sublayersNamed(view(), "DisplayLockIcon")[0]->frame(), QRectF(w - 30, h - 30, 20, 20));

    window.toggleLock();
    window.toggleLockToDisplay();
    EXPECT_TRUE(sublayersNamed(view(), "LockIcon").empty());
    EXPECT_TRUE(sublayersNamed(view(), "DisplayLockIcon").empty());
}

TEST_F(OverlayTest, LockedClickFlashesInsteadOfClosingAndUnlockingEndsTheFlash)
{
    OverlayWindow& window = makeOverlay();
    window.setLocked(true);
    click({100, 100});
    EXPECT_EQ(owner.closeRequests(), 0);
    EXPECT_EQ(sublayersNamed(view(), "LockedFeedback").size(), 1u);
    // The flash has to remove itself. Waiting for that also gives the second half a start without
    // a leftover flash.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return sublayersNamed(view(), "LockedFeedback").empty(); }));

    pause();
    click({100, 100});
    window.setLocked(false);  // while the flash fades
    // Checked without waiting, so unlocking has to remove the flash within the call and not leave
    // it to the fade.
    EXPECT_TRUE(sublayersNamed(view(), "LockedFeedback").empty());
    pause();
    click({100, 100});
    // The count covers the whole test, so it also shows that neither refused click was turned into
    // a close request later.
    EXPECT_EQ(owner.closeRequests(), 1);
}

TEST_F(OverlayTest, LockToDisplayChoosesTheWorkspaces)
{
    OverlayWindow& window = makeOverlay();
    // The window is never shown here. Asking for winId() makes Qt create the native window,
    // without which windowHandle() would be null and the fake would have nothing to look up.
    window.winId();
    FakeWorkspacePresence& workspaces = platformDoubles().workspaces;
    window.setLockToDisplay(true);
    EXPECT_EQ(workspaces.isOnAllWorkspaces(window.windowHandle()), false);
    window.setLockToDisplay(false);
    EXPECT_EQ(workspaces.isOnAllWorkspaces(window.windowHandle()), true);
    window.setLockToDisplay(false);  // also when it was never locked
    EXPECT_EQ(workspaces.isOnAllWorkspaces(window.windowHandle()), true);
}

// --- Ghost mode, grayscale, rulers ---------------------------------------------------

// The rulers come from the instruments' owner; a bare sheet stands in here.
struct PlainRulerFactory {
    // The factory is static and so shared by every OverlayWindow. The constructor installs it and
    // the destructor puts back an empty one, which keeps it from reaching later tests even when an
    // ASSERT returns early.
    PlainRulerFactory()
    {
        // The view is the sheet's parent, so Qt deletes the sheet with the view at the latest.
        OverlayWindow::setRulerFactory([](OverlayWindow&, QWidget* view) { return new QWidget(view); });
    }
    ~PlainRulerFactory() { OverlayWindow::setRulerFactory({}); }
};

TEST_F(OverlayTest, GhostModeIsClickThroughTranslucentAndDropsTheTools)
{
    PlainRulerFactory rulers;
    OverlayWindow& window = makeOverlay();
    window.show();
    window.setWindowOpacity(0.6);
    tools.setCurrentTool(ToolType::pen);
    window.toggleRuler();
    ASSERT_TRUE(window.isRulerActive());
    QSignalSpy toggled(&AppNotifications::shared(), &AppNotifications::ghostModeToggled);

    window.setGhostMode(true);
    window.setGhostMode(true);
    FakeClickThrough& clickThrough = platformDoubles().clickThrough;
    EXPECT_TRUE(clickThrough.isClickThrough(window.windowHandle()));
    EXPECT_TRUE(window.isVisible());
    // QWidget stores opacity in steps of 1/255, so 0.3 reads back as about 0.298; hence the
    // tolerance.
    EXPECT_NEAR(window.windowOpacity(), 0.3, 0.01);
    EXPECT_FALSE(tools.currentTool().has_value());
    EXPECT_FALSE(window.isRulerActive());
    // Two calls with the same value give two signals: the notification goes out per call, not per
    // change, and listeners must cope with repeats.
    EXPECT_EQ(toggled.count(), 2);

    window.setGhostMode(false);
    EXPECT_FALSE(clickThrough.isClickThrough(window.windowHandle()));
    // Leaving ghost mode ends at full opacity, not at the 0.6 set before it was entered.
    EXPECT_NEAR(window.windowOpacity(), 1.0, 0.01);
    EXPECT_EQ(toggled.count(), 3);
}

TEST_F(OverlayTest, GlobalGhostModeReachesEveryCaptureAndNewOnes)
{
    OverlayWindow& first = makeOverlay();
    // Built directly so that two captures are open at once. The environment takes plain pointers,
    // so the fixture's desktop, keyboard and compositor have to outlive this window.
    OverlayWindow second(TestEnvironment::patternImage(100, 100), CaptureMetadata(GlobalRect(0, 0, 100, 100), 7),
                         OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
    QSignalSpy toggled(&AppNotifications::shared(), &AppNotifications::ghostModeToggled);
    OverlayWindow::setGlobalGhostMode(true);
    EXPECT_TRUE(first.isGhostMode());
    EXPECT_TRUE(second.isGhostMode());
    // One signal for each of the two open captures.
    EXPECT_EQ(toggled.count(), 2);

    OverlayWindow later(TestEnvironment::patternImage(100, 100), CaptureMetadata(GlobalRect(0, 0, 100, 100), 7),
                        OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
    EXPECT_TRUE(later.isGhostMode());
    // The flag is static and a new capture adopts it, so leaving it on would put the captures of
    // later tests into ghost mode as well.
    OverlayWindow::setGlobalGhostMode(false);
    EXPECT_FALSE(later.isGhostMode());
}

TEST_F(OverlayTest, GrayscaleGreysCaptureAndStrokesOnScreenOnly)
{
    OverlayWindow& window = makeOverlay({400, 300}, {100, 100, 400, 300});
    window.show();
    window.addStroke(dotAtPixel({200, 150}, {400, 300}));
    const auto isGrey = [](QColor c) { return std::abs(c.red() - c.green()) <= 2 && std::abs(c.green() - c.blue()) <= 2; };
    // The capture has 400 x 300 pixels on 400 x 300 points, so a view position and an image pixel
    // share the same coordinates.
    const auto shown = [&](QPoint p) { return view().grab().toImage().pixelColor(p); };
    // Proves that the dot is really on screen first. Otherwise the grey check below could pass on
    // a view that had lost its stroke.
    ASSERT_TRUE(isRed(shown({200, 150})));

    window.toggleGrayscale();
    EXPECT_TRUE(window.isGrayscale());
    EXPECT_TRUE(isGrey(shown({200, 150})));  // the stroke
    EXPECT_TRUE(isGrey(shown({20, 280})));   // the capture
    // Sharing flattens a grey capture with the strokes as drawn.
    const QImage flat = window.renderFlattenedImage();
    EXPECT_TRUE(isRed(flat.pixelColor(200, 150)));
    EXPECT_TRUE(isGrey(flat.pixelColor(20, 280)));

    window.toggleGrayscale();
    EXPECT_TRUE(isRed(shown({200, 150})));
    // Exact equality is intended: switching back must show the untouched pixels, not colours
    // worked out from the grey ones.
    EXPECT_EQ(shown({20, 280}), window.capturedImage().pixelColor(20, 280));
}

TEST_F(OverlayTest, RulerSwitchFollowsTheContentView)
{
    PlainRulerFactory rulers;
    OverlayWindow& window = makeOverlay({800, 600}, {100, 100, 400, 300}, 1.0, 2.0);
    window.show();
    window.toggleRuler();
    ASSERT_TRUE(window.isRulerActive());
    EXPECT_EQ(window.rulerOverlay->geometry(), view().rect());
    // The sheet has no layout to resize it, so the window must carry each change of the view's
    // size over to it.
    window.setZoom(2.0);
    EXPECT_EQ(window.rulerOverlay->size(), view().size());
    window.toggleRuler();
    EXPECT_FALSE(window.isRulerActive());
}

// --- Selection crop ----------------------------------------------------------------

TEST_F(OverlayTest, CropModeStartsOnceAndEndsKeepingItsHandles)
{
    OverlayWindow& window = makeOverlay();
    tools.setCurrentTool(ToolType::pen);
    window.startCropMode();
    const QList<CropHandle*> handles = window.cropHandles();
    window.startCropMode();
    EXPECT_TRUE(window.isCropMode());
    // The lists hold pointers, so equality means the second start kept the very same handles
    // instead of building new ones.
    EXPECT_EQ(window.cropHandles(), handles);
    ASSERT_EQ(handles.size(), 4);
    EXPECT_FALSE(tools.currentTool().has_value());

    window.endCropMode();
    EXPECT_FALSE(window.isCropMode());
    // Ending only hides the handles; the list stays filled. Code that wants to know whether crop
    // mode is on must ask isCropMode(), not look at the list.
    EXPECT_EQ(window.cropHandles().size(), 4);
    for (CropHandle* handle : window.cropHandles())
        EXPECT_TRUE(handle->isHidden());
    window.endCropMode();  // safe when off
}

TEST_F(OverlayTest, SelectionCropCutsTheImageAndKeepsItsScreenSize)
{
    struct Case {
        const char* name;
        QSize pixels;
        double dpr;
        double zoom;
        QRectF selection;  // view points, y up
        QRect cut;         // pixels, top-left based
        GlobalSize window;
    };
    // In the first case 1000 x 600 pixels at scale 2 are 500 x 300 points. The selection's upper
    // side at y 150 is pixel row 600 - 150 * 2 = 300, and 200 x 100 points cover 400 x 200 pixels.
    // In the zoom case view points are halved instead: x 200..600 becomes 100..300, and the upper
    // side at 500 becomes row 600 - 250 = 350.
    const Case cases[] = {
        {"scale 2", {1000, 600}, 2.0, 1.0, {100, 50, 200, 100}, {200, 300, 400, 200}, {200, 100}},
        {"scale 1 keeps its size", {800, 600}, 1.0, 1.0, {100, 100, 200, 150}, {100, 350, 200, 150}, {200, 150}},
        {"zoom kept", {800, 600}, 1.0, 2.0, {200, 200, 400, 300}, {100, 350, 200, 150}, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayWindow& window = makeOverlay(c.pixels, {100, 100, c.pixels.width() / c.dpr, c.pixels.height() / c.dpr},
                                            c.zoom, c.dpr);
        const QImage before = window.capturedImage();
        const GlobalPoint lowerLeft = window.frame().origin();
        window.startCropMode();
        pause();
        // With y up, topLeft() is the lower-left corner on screen, so the drag runs up and to the
        // right. QRectF's bottomRight() is the exact far corner, without the off-by-one of QRect.
        drag({c.selection.topLeft(), c.selection.center(), c.selection.bottomRight()});
        EXPECT_FALSE(window.isCropMode());
        // The same pixels; a new capture keeps its compact form only once painted.
        EXPECT_EQ(window.capturedImage().convertToFormat(QImage::Format_RGB32),
                  before.copy(c.cut).convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(window.frame().size(), c.window);
        // The window shrinks towards its own lower-left corner; it does not move to where the
        // selection was drawn.
        EXPECT_EQ(window.frame().origin(), lowerLeft);
        // A selection crop replaces the original too, so the cut-off part cannot be dragged back.
        // An edge trim differs: it leaves the original whole.
        EXPECT_EQ(window.originalImage(), window.capturedImage());
        EXPECT_EQ(window.metadata().zoom, c.zoom);
    }
}

TEST_F(OverlayTest, SelectionCropKeepsStrokesOnTheirPixels)
{
    OverlayWindow& window = makeOverlay({800, 600}, {100, 100, 800, 600}, 1.0, 1.0);
    window.addStroke(dotAtPixel({300, 300}, {800, 600}));  // inside the cut
    window.addStroke(dotAtPixel({50, 50}, {800, 600}));    // outside it
    window.startCropMode();
    pause();
    // Pixels 200..600 x 200..500 (top-left based) = view (200, 100)..(600, 400).
    drag({{200, 100}, {400, 250}, {600, 400}});
    ASSERT_EQ(window.capturedImage().size(), QSize(400, 300));
    ASSERT_EQ(window.metadata().annotations.size(), 1);
    // The crop has to update both the layer and the record itself; the explicit sync only comes
    // after this check.
    EXPECT_EQ(window.annotationLayer()->getAllStrokes(), window.metadata().annotations);
    window.updateMetadataAnnotations();
    const QImage flat = window.renderFlattenedImage();
    // Pixel (300, 300) less the cut's corner (200, 200) is (100, 100). Had the stroke kept its old
    // fractions (0.375, 0.5), it would sit at (150, 150) of the 400 x 300 result.
    EXPECT_TRUE(redNear(flat, {100, 100}));
    EXPECT_FALSE(redNear(flat, {300, 200}));
}

TEST_F(OverlayTest, TinySelectionsAreIgnored)
{
    OverlayWindow& window = makeOverlay();
    const QImage before = window.capturedImage();
    window.startCropMode();
    pause();
    drag({{100, 100}, {110, 300}});  // 10 points wide
    // One short side is enough to refuse the selection, although this one is 200 points high. Crop
    // mode stays on, so another selection can follow.
    EXPECT_TRUE(window.isCropMode());
    EXPECT_EQ(window.capturedImage(), before);
}

// --- Edge crop ----------------------------------------------------------------------

TEST_F(OverlayTest, EdgeTrimFollowsThePointerFromTheAnchor)
{
    // 2000 x 1000 pixels at scale 2: 1000 x 500 points at (100, 100).
    OverlayWindow& window = makeOverlay({2000, 1000}, {100, 100, 1000, 500}, 1.0, 2.0);
    const QImage base = window.capturedImage();
    window.startCropMode();
    // updateCrop() is given no position, so the pointer is read from the desktop, and it must be
    // set before startCrop() takes it as the anchor. Only the distance moved counts: pressing 5
    // points inside the edge at 1100 adds nothing to the trim.
    desktop->overridePointerLocation(GlobalPoint{1095, 350});
    window.startCrop(CropEdge::right);
    desktop->overridePointerLocation(GlobalPoint{995, 350});
    window.updateCrop(CropEdge::right);
    // Insets are in image pixels, with bottom second and right last. The pointer moved 100 points,
    // which at scale 2 is 200 pixels.
    EXPECT_EQ(window.cropInsets(), (CropGeometry::Insets{0, 0, 0, 200}));
    // The same pixels; the capture keeps its compact form from the trim on.
    EXPECT_EQ(window.capturedImage().convertToFormat(QImage::Format_RGB32),
              base.copy(0, 0, 1800, 1000).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(window.frame(), GlobalRect(100, 100, 900, 500));

    // Far past the left side: the last step that left more than 50 pixels stays.
    desktop->overridePointerLocation(GlobalPoint{-2000, 350});
    window.updateCrop(CropEdge::right);
    EXPECT_EQ(window.frame(), GlobalRect(100, 100, 900, 500));

    // The bottom bar keeps the top edge.
    desktop->overridePointerLocation(GlobalPoint{500, 102});
    window.startCrop(CropEdge::bottom);
    desktop->overridePointerLocation(GlobalPoint{500, 152});
    window.updateCrop(CropEdge::bottom);
    EXPECT_EQ(window.cropInsets(), (CropGeometry::Insets{0, 100, 0, 200}));
    // Global y points up, so trimming 50 points from the bottom raises the origin from 100 to 150
    // while the top stays at 600.
    EXPECT_EQ(window.frame(), GlobalRect(100, 150, 900, 450));
    // Trims are insets over an unchanged original, which is what lets a side be dragged out again.
    EXPECT_EQ(window.originalImage(), base);

    // Ending crop mode keeps the trim.
    window.endCropMode();
    EXPECT_EQ(window.capturedImage().convertToFormat(QImage::Format_RGB32),
              base.copy(0, 0, 1800, 900).convertToFormat(QImage::Format_RGB32));
}

TEST_F(OverlayTest, StrokesStayWhereTheyWereDrawnThroughTrimsZoomsAndCopies)
{
    OverlayWindow& window = makeOverlay({800, 600}, {100, 100, 800, 600}, 1.0, 1.0);
    const Stroke original = dotAtPixel({400, 300}, {800, 600});
    window.addStroke(original);
    window.startCropMode();

    // Trim 200 pixels off the left and 100 off the top.
    desktop->overridePointerLocation(GlobalPoint{102, 400});
    // Each side needs its own startCrop(), or its movement would be measured from the anchor of
    // the side before.
    window.startCrop(CropEdge::left);
    desktop->overridePointerLocation(GlobalPoint{302, 400});
    window.updateCrop(CropEdge::left);
    desktop->overridePointerLocation(GlobalPoint{500, 698});
    window.startCrop(CropEdge::top);
    desktop->overridePointerLocation(GlobalPoint{500, 598});
    window.updateCrop(CropEdge::top);
    ASSERT_EQ(window.capturedImage().size(), QSize(600, 500));

    // What a copy, a save or the cache gets.
    window.updateMetadataAnnotations();
    // The dot moves by the trim: (400 - 200, 300 - 100) = (200, 200).
    EXPECT_TRUE(redNear(window.renderFlattenedImage(), {200, 200}));
    ASSERT_EQ(window.metadata().annotations.size(), 1);
    // The stroke keeps its id, so it is the same stroke in a new place and not a replacement.
    EXPECT_EQ(window.metadata().annotations[0].id(), original.id());

    window.setZoom(2.0);
    // The layer may take up the new zoom after setZoom() returns. Syncing the strokes before then
    // would not test them at zoom 2.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return window.annotationLayer()->currentZoom() == 2.0; }));
    window.updateMetadataAnnotations();
    EXPECT_TRUE(redNear(window.renderFlattenedImage(), {200, 200}));

    // Dragging the side back out brings the image and the stroke's place back.
    window.setZoom(1.0);
    desktop->overridePointerLocation(GlobalPoint{302, 400});
    window.startCrop(CropEdge::left);
    desktop->overridePointerLocation(GlobalPoint{-500, 400});
    window.updateCrop(CropEdge::left);
    window.updateMetadataAnnotations();
    // The pointer goes 802 points out against a trim of 200, and the inset stops at 0 rather than
    // going negative. The top trim of 100 remains, so the height is 500 and the dot lies at (400,
    // 200).
    EXPECT_EQ(window.capturedImage().size(), QSize(800, 500));
    EXPECT_TRUE(redNear(window.renderFlattenedImage(), {400, 200}));
}

// --- Feedback -------------------------------------------------------------------------

TEST_F(OverlayTest, SavingHighlightAndCopyFlashGiveTheBorderBack)
{
    OverlayWindow& window = makeOverlay();
    view().setBorder(QColor(Qt::cyan), 4);
    window.setSavingHighlight(true);
    EXPECT_EQ(view().borderWidth(), 6);
    EXPECT_EQ(view().borderColor(), window.determineHighlightColor());

    window.showCopiedFeedback();  // a copy while the save panel is open
    QLabel* toast = view().findChild<QLabel*>("CopiedToast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), "Copied!");
    // A point of slack, since whole-number centres round when one size is odd and the other even.
    EXPECT_NEAR(toast->geometry().center().x(), view().rect().center().x(), 1);
    EXPECT_NEAR(toast->geometry().center().y(), view().rect().center().y(), 1);
    // Looks the label up by name again, because the earlier pointer dangles once the toast is
    // deleted.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !view().findChild<QLabel*>("CopiedToast"); }));
    // When effects overlap, the copy must not take the highlight's border for the lasting one, nor
    // give the cyan one back early. Only switching the highlight off returns to 4 points of cyan.
    EXPECT_EQ(view().borderWidth(), 6);  // the save highlight is still on

    window.setSavingHighlight(false);
    EXPECT_EQ(view().borderWidth(), 4);
    EXPECT_EQ(view().borderColor(), QColor(Qt::cyan));
}

TEST_F(OverlayTest, HighlightColourIsChosenOnce)
{
    QImage redEdges(200, 100, QImage::Format_ARGB32);
    // One flat colour, so the edges are red wherever they are sampled.
    redEdges.fill(QColor(220, 10, 10));
    desktop = makeDesktop(1.0);
    OverlayWindow window(redEdges, CaptureMetadata(GlobalRect(0, 0, 200, 100), 7),
                         OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
    EXPECT_EQ(window.determineHighlightColor(), NeonFeedbackLayer::systemYellow());
    window.setCapturedImage(TestEnvironment::patternImage(200, 100));
    // The first call settles the colour, and a new image does not reopen the choice.
    EXPECT_EQ(window.determineHighlightColor(), NeonFeedbackLayer::systemYellow());
}

// --- Smart restore -----------------------------------------------------------------------

TEST_F(OverlayTest, SmartRestoreShowsACaptureOnlyForItsApplications)
{
    OverlayWindow& window = makeOverlay();
    window.show();
    FakeFrontmostApplication& frontmost = *platformDoubles().frontmost;
    SmartRestoreManager& manager = SmartRestoreManager::shared();
    manager.setEnabled(true);
    // An application must be in front before the pin is made, since pinning checks visibility
    // against it at once.
    frontmost.activate("Gimp");
    manager.pinOverlay(window.metadata().id, "XTerm");  // Gimp is frontmost: hidden at once
    EXPECT_FALSE(window.isVisible());

    frontmost.activate("XTerm");
    EXPECT_TRUE(window.isVisible());
    // By name alone this would hide the capture, as it is not pinned to our own application; the
    // flag is what exempts it.
    frontmost.activate("Pelloquin", true);  // our own window: nothing changes
    EXPECT_TRUE(window.isVisible());
    frontmost.activate("firefox");
    EXPECT_FALSE(window.isVisible());

    manager.setEnabled(false);
    frontmost.activate("XTerm");
    // Once disabled, the manager no longer reacts, even to the pinned application, and a capture
    // hidden earlier stays hidden.
    EXPECT_FALSE(window.isVisible());
    // The manager is shared by the whole process, so the pin is removed here along with the switch
    // above.
    manager.clearPins(window.metadata().id);
}
