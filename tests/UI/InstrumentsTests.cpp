// The loupe, the colour picker and the rulers of a capture, offscreen: their
// geometry and texts, and the instruments run on real capture windows with a
// fake desktop, a fake display and fake desktop-wide clicks.
#include "UI/OverlayContextMenuInstruments.h"

#include "Capture/CaptureMetadata.h"
#include "Core/LanguageManager.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/CompositorDetector.h"
#include "Platform/Desktop.h"
#include "Platform/DisplaySampler.h"
#include "Platform/GlobalButtonMonitor.h"
#include "Platform/KeyboardState.h"
#include "Platform/SoundPlayer.h"
#include "UI/ColorPickerHUD.h"
#include "UI/DisplaySampling.h"
#include "UI/LoupeWindow.h"
#include "UI/PickedColor.h"
#include "UI/RulerOverlay.h"
#include "support/TestEnvironment.h"
#include "support/FakeCompositorDetector.h"
#include "support/FakeDisplaySampler.h"
#include "support/FakeGlobalButtonMonitor.h"
#include "support/FakeKeyboardState.h"
#include "support/RecordingSoundPlayer.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace DisplaySampling;

namespace {

DesktopScreen screen(GlobalRect frame, double ratio = 1.0, std::optional<GlobalRect> visible = std::nullopt)
{
    DesktopScreen s;
    s.displayID = 1;
    s.frame = frame;
    s.visibleFrame = visible.value_or(frame);
    s.devicePixelRatio = ratio;
    return s;
}

// Lines of a path: each moveTo starts one.
QList<QLineF> linesOf(const QPainterPath& path)
{
    QList<QLineF> lines;
    for (int i = 0; i + 1 < path.elementCount(); ++i)
        if (path.elementAt(i).isMoveTo() && path.elementAt(i + 1).isLineTo())
            lines << QLineF(path.elementAt(i), path.elementAt(i + 1));
    return lines;
}

}  // namespace

// --- Colour text ------------------------------------------------------------------

TEST(PickedColorTest, ThreeLabelledLinesTruncatedNotRounded)
{
    LanguageManager& language = LanguageManager::shared();
    const PickedColor tan{200, 150, 100};
    EXPECT_EQ(tan.text(language, true), "HEX  #C89664\nRGB  200, 150, 100\nHSL 30, 47, 58\n");
    EXPECT_EQ(tan.text(language, false), "HEX  #C89664\nRGB  200, 150, 100\nHSL 30, 47, 58");

    struct Case { int r, g, b; PickedColor::HSL hsl; };
    for (const Case& c : {Case{51, 102, 153, {210, 49, 40}}, Case{255, 255, 255, {0, 0, 100}},
                          Case{0, 0, 0, {0, 0, 0}}, Case{255, 0, 0, {0, 100, 50}}, Case{255, 0, 128, {329, 100, 50}}})
        EXPECT_EQ(PickedColor::rgbToHSL(c.r, c.g, c.b), c.hsl) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ((PickedColor{10, 171, 255}).hexString(), "#0AABFF");
}

// --- Display geometry -----------------------------------------------------------------

TEST(DisplaySamplingTest, PointerToDisplayUnits)
{
    const DesktopScreen s = screen({0, 0, 1440, 900});
    // The centre of the pixel under the pointer: Qt's pointer at (x, row)
    // is global (x, 900 - row).
    EXPECT_EQ(pixelPointOnDisplay({720, 450}, s), QPointF(720.5, 450.5));
    EXPECT_EQ(pixelPointOnDisplay({0, 900}, s), QPointF(0.5, 0.5));
    EXPECT_EQ(pixelPointOnDisplay({1440, 0}, s), QPointF(1439.5, 899.5));
    EXPECT_EQ(pixelPointOnDisplay({1439, 900 - 899}, s), QPointF(1439.5, 899.5));
    EXPECT_EQ(pixelPointOnDisplay({1300, 900 - 800}, s), QPointF(1300.5, 800.5));  // far from the origin too
    EXPECT_EQ(pixelPointOnDisplay({-50, 2000}, s), QPointF(0.5, 0.5));  // clamped into the display
    // A second display to the right keeps its own origin.
    EXPECT_EQ(pixelPointOnDisplay({1920 + 10, 1080 - 1}, screen({1920, 0, 1920, 1080})), QPointF(10.5, 1.5));
}

TEST(DisplaySamplingTest, RectanglesWidenToWholeUnitsInsideTheDisplay)
{
    const DesktopScreen s = screen({0, 0, 1440, 900});
    EXPECT_EQ(clampedDisplayRect(colorSampleRect({100.3, 50.3}), s), QRect(98, 48, 4, 4));
    EXPECT_EQ(clampedDisplayRect(colorSampleRect({100.7, 50.7}), s), QRect(99, 49, 4, 4));
    EXPECT_EQ(clampedDisplayRect(colorSampleRect({100.5, 50.5}), s), QRect(99, 49, 3, 3));
    EXPECT_EQ(clampedDisplayRect(pickerSampleRect({100.3, 50.3}), s), QRect(96, 46, 9, 9));
    EXPECT_EQ(clampedDisplayRect(pickerSampleRect({100, 50}), s), QRect(96, 46, 8, 8));
    EXPECT_EQ(clampedDisplayRect(pickerSampleRect({1, 898}), s), QRect(0, 894, 5, 6));  // cut at a corner
    EXPECT_TRUE(clampedDisplayRect(QRectF(2000, 10, 5, 5), s).isEmpty());
    const QRect loupe = clampedDisplayRect(loupeSampleRect({700.4, 400.4}, 3, 2), s);
    EXPECT_TRUE(loupe.width() == 34 || loupe.width() == 35) << loupe.width();
}

TEST(DisplaySamplingTest, LoupeStandsBesideThePointerInsideTheVisibleFrame)
{
    const QSizeF panel(200, 200);
    const GlobalRect vf(0, 0, 1440, 875);
    EXPECT_EQ(loupeCenter({700, 500}, panel, vf), (GlobalPoint{820, 376}));
    EXPECT_EQ(loupeCenter({1400, 500}, panel, vf), (GlobalPoint{1080, 380}));
    EXPECT_EQ(loupeCenter({500, 150}, panel, vf), (GlobalPoint{620, 274}));
    EXPECT_EQ(loupeCenter({500, 150}, panel, std::nullopt), (GlobalPoint{620, 30}));
    // The panel never covers the pointer, wherever it is.
    for (GlobalPoint m : {GlobalPoint{5, 5}, GlobalPoint{1435, 870}, GlobalPoint{5, 870}, GlobalPoint{1435, 5}}) {
        const GlobalPoint c = loupeCenter(m, panel, vf);
        EXPECT_FALSE(GlobalRect(c.x - 100, c.y - 100, 200, 200).contains(m)) << m.x << "," << m.y;
    }
}

TEST(DisplaySamplingTest, HudBesideTheLoupeOrBelowThePointer)
{
    const GlobalRect screenFrame(0, 0, 1440, 900), vf(0, 0, 1440, 875);
    const QSizeF size(150, 50);
    EXPECT_EQ(hudFrame({300, 500}, size, std::nullopt, screenFrame, vf), GlobalRect(320, 430, 150, 50));
    const GlobalRect loupe(400, 300, 200, 200);
    EXPECT_EQ(hudFrame({300, 500}, size, loupe, screenFrame, vf), GlobalRect(604, 375, 150, 50));
    EXPECT_EQ(hudFrame({1000, 500}, size, loupe, screenFrame, vf), GlobalRect(246, 375, 150, 50));
    EXPECT_EQ(hudFrame({300, 500}, size, GlobalRect(1200, 300, 200, 200), screenFrame, vf),
              GlobalRect(1046, 375, 150, 50));
    EXPECT_EQ(hudFrame({1000, 500}, size, GlobalRect(10, 300, 200, 200), screenFrame, vf),
              GlobalRect(4, 375, 150, 50));
}

// --- The loupe panel ---------------------------------------------------------------------

TEST(LoupeWindowTest, GridCentreCellAndCross)
{
    auto desktop = std::make_unique<Desktop>(QList<Desktop::QtScreen>{{1, QRectF(0, 0, 1920, 1080), {}, 1.0, "a"}});
    LoupeWindow loupe(*desktop);
    EXPECT_FALSE(loupe.testAttribute(Qt::WA_ShowWithoutActivating) == false);
    EXPECT_TRUE(loupe.windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(loupe.windowFlags() & Qt::WindowDoesNotAcceptFocus);

    QImage sample(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            sample.setPixel(x, y, qRgb(x * 10, y * 10, 0));
    loupe.updateContent(sample, 5);
    EXPECT_EQ(loupe.shownImage().size(), QSize(5, 5));
    EXPECT_EQ(loupe.shownImage().pixel(0, 0), qRgb(10, 10, 0));  // pixels 1 to 5
    const QList<QLineF> grid = linesOf(loupe.gridPath());
    ASSERT_EQ(grid.size(), 12);
    EXPECT_EQ(grid[1], QLineF(40, 0, 40, 200));
    EXPECT_EQ(loupe.centerHighlightPath().boundingRect(), QRectF(80, 80, 40, 40));
    const QList<QLineF> cross = linesOf(loupe.crosshairPath());
    ASSERT_EQ(cross.size(), 2);
    EXPECT_EQ(cross[0], QLineF(72, 100, 128, 100));
    EXPECT_EQ(cross[1], QLineF(100, 72, 100, 128));

    QImage wide(34, 20, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    loupe.updateContent(wide, wide.rect());
    EXPECT_EQ(loupe.shownImage().size(), QSize(34, 20));
    EXPECT_EQ(linesOf(loupe.gridPath()).size(), 35 + 21);
    const QRectF centre = loupe.centerHighlightPath().boundingRect();
    EXPECT_NEAR(centre.left(), 100, 1e-9);
    EXPECT_NEAR(centre.width(), 200.0 / 34, 1e-9);
    EXPECT_NEAR(centre.height(), 10, 1e-9);
    EXPECT_NEAR(linesOf(loupe.crosshairPath())[1].length(), 2 * 0.7 * 200.0 / 34, 1e-9);

    const QPainterPath before = loupe.gridPath();
    loupe.updateContent(wide, QRect(100, 100, 5, 5));  // outside: nothing changes
    EXPECT_EQ(loupe.gridPath(), before);
    EXPECT_EQ(loupe.shownImage().size(), QSize(34, 20));

    QImage corner(3, 3, QImage::Format_RGB32);
    corner.fill(Qt::red);
    loupe.updateContent(corner, 5);
    EXPECT_EQ(loupe.shownImage().size(), QSize(3, 3));
    EXPECT_EQ(linesOf(loupe.gridPath()).size(), 12);

    // Nearest neighbour: one sample pixel is a sharp 40-point block.
    loupe.updateContent(sample, 5);
    const QImage shown = loupe.grab().toImage();
    EXPECT_EQ(shown.pixelColor(45, 45).rgb(), qRgb(20, 20, 0));
    EXPECT_EQ(shown.pixelColor(78, 78).rgb(), qRgb(20, 20, 0));
}

// --- The instruments on a capture ----------------------------------------------------------

namespace {

// Two displays side by side: the primary at 1x, the second at 2x with its own
// picture, each a known pattern in device pixels.
class InstrumentsTest : public ::testing::Test {
protected:
    InstrumentsTest()
    {
        desktop = std::make_unique<Desktop>(QList<Desktop::QtScreen>{
            {11, QRectF(0, 0, 1920, 1080), {}, 1.0, "left"},
            {22, QRectF(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1040), 2.0, "right"}});
        left = TestEnvironment::patternImage(1920, 1080, 3);
        right = TestEnvironment::patternImage(3840, 2160, 4);
        sampler.setPicture(11, left);
        sampler.setPicture(22, right);
        SoundPlayer::setShared(&sounds);
        instruments = std::make_unique<OverlayContextMenuInstruments>(
            ContextMenuBuilder::Sources{},
            OverlayContextMenuInstruments::Services{desktop.get(), &sampler, &buttons, &sounds});
        OverlayWindow::setInstruments(instruments.get());
        overlay = std::make_unique<OverlayWindow>(TestEnvironment::patternImage(400, 300),
                                                  CaptureMetadata(GlobalRect(100, 100, 400, 300), 11),
                                                  OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
        overlay->show();
    }
    ~InstrumentsTest() override
    {
        overlay.reset();
        OverlayWindow::setInstruments(nullptr);
        OverlayWindow::setRulerFactory({});
        SoundPlayer::setShared(nullptr);
    }

    LoupeWindow* loupe() const { return qobject_cast<LoupeWindow*>(overlay->loupeWindow.data()); }
    // The timers the capture's instruments keep running.
    int runningTimers() const
    {
        int count = 0;
        for (const QTimer* timer : overlay->findChildren<QTimer*>())
            count += timer->isActive() && (timer == overlay->loupeTimer || timer == overlay->colorPickerTimer);
        return count;
    }
    void pointAt(GlobalPoint p) { desktop->overridePointerLocation(p); }
    // Lets deleteLater and zero-time timers run.
    static void settle() { QCoreApplication::processEvents(); QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<Desktop> desktop;
    QImage left, right;
    FakeDisplaySampler sampler;
    FakeGlobalButtonMonitor buttons;
    RecordingSoundPlayer sounds;
    FakeKeyboardState keyboard;
    FakeCompositorDetector compositor{false};
    std::unique_ptr<OverlayContextMenuInstruments> instruments;
    std::unique_ptr<OverlayWindow> overlay;
};

}  // namespace

TEST_F(InstrumentsTest, LoupeFollowsThePointerAndShowsTheDisplayInDevicePixels)
{
    EXPECT_EQ(runningTimers(), 0);
    EXPECT_FALSE(buttons.isWatching());
    overlay->toggleLoupe();
    ASSERT_TRUE(overlay->isLoupeActive());
    EXPECT_EQ(runningTimers(), 1);
    EXPECT_EQ(overlay->loupeTimer->interval(), 16);
    EXPECT_EQ(overlay->loupeTimer->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(buttons.isWatching());

    // On the primary display, magnification 3: 67 x 67 pixels around (700, 400) (y down).
    pointAt({700, 1080 - 400});
    instruments->updateLoupeState(*overlay);
    EXPECT_EQ(loupe()->shownImage().size(), QSize(67, 67));
    const QRect wanted = sampler.lastRect();
    EXPECT_EQ(loupe()->shownImage(), left.copy(wanted));
    EXPECT_TRUE(wanted.contains(QPoint(700, 400)));
    const GlobalRect placed = desktop->frame(loupe());
    EXPECT_EQ(placed.center(), (GlobalPoint{820, 680 - 124}));

    // On the second display at 2x: the sample is read in device pixels there.
    pointAt({1920 + 500, 1080 - 300});
    instruments->updateLoupeState(*overlay);
    const QRect units = sampler.lastRect();
    EXPECT_TRUE(units.contains(QPoint(500, 300)));
    EXPECT_EQ(loupe()->shownImage(), right.copy(QRect(units.topLeft() * 2, units.size() * 2)));
    EXPECT_GT(desktop->frame(loupe()).minX(), 1920);
    // The second display's visible frame ends 40 points above its bottom.
    pointAt({1920 + 500, 30});
    instruments->updateLoupeState(*overlay);
    EXPECT_GE(desktop->frame(loupe()).minY(), 40);

    overlay->toggleLoupe();
    settle();
    EXPECT_FALSE(overlay->isLoupeActive());
    EXPECT_EQ(overlay->loupeWindow, nullptr);
    EXPECT_EQ(runningTimers(), 0);
    EXPECT_FALSE(buttons.isWatching());
}

TEST_F(InstrumentsTest, MagnificationLevelsOpenChangeAndClose)
{
    pointAt({700, 680});
    overlay->setMagnification(10);
    ASSERT_TRUE(overlay->isLoupeActive());
    instruments->updateLoupeState(*overlay);
    EXPECT_EQ(loupe()->shownImage().size(), QSize(21, 21));  // 20 units, widened
    overlay->setMagnification(5);
    EXPECT_TRUE(overlay->isLoupeActive());
    EXPECT_EQ(loupe()->shownImage().size(), QSize(41, 41));  // at once, not at the next tick
    overlay->setMagnification(5);
    EXPECT_FALSE(overlay->isLoupeActive());
    EXPECT_EQ(overlay->magnificationLevel, 5);
}

// A right click elsewhere closes the loupe a moment later, and only closes:
// two presses in one batch, or an Escape first, never open it again.
TEST_F(InstrumentsTest, RightClickAnywhereOnlyEverClosesTheLoupe)
{
    overlay->toggleLoupe();
    buttons.press(Qt::LeftButton, {5, 5});
    settle();
    EXPECT_TRUE(overlay->isLoupeActive());
    buttons.press(Qt::RightButton, {5, 5}, true);  // on our own window: left to the window's own events
    settle();
    EXPECT_TRUE(overlay->isLoupeActive());
    buttons.press(Qt::RightButton, {5, 5});
    buttons.press(Qt::RightButton, {6, 6});
    settle();
    EXPECT_FALSE(overlay->isLoupeActive());

    overlay->toggleLoupe();
    buttons.press(Qt::RightButton, {5, 5});
    overlay->toggleLoupe();  // Escape before the press is acted on
    settle();
    EXPECT_FALSE(overlay->isLoupeActive());

    // A right press on the capture itself closes it at once and still opens the menu.
    overlay->toggleLoupe();
    QWidget* view = overlay->overlayView();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(overlay->windowHandle(), &press);
    EXPECT_FALSE(overlay->isLoupeActive());
}

TEST_F(InstrumentsTest, ColourPickerCopiesThreeLinesPlaysAndShowsTheToast)
{
    QImage tan(1920, 1080, QImage::Format_RGB32);
    tan.fill(QColor(200, 150, 100));
    tan.setPixel(900, 500, qRgb(1, 2, 3));
    sampler.setPicture(11, tan);
    pointAt({300, 1080 - 900});

    overlay->toggleColorPicker();
    ASSERT_TRUE(overlay->isColorPickerMode);
    ASSERT_TRUE(overlay->isLoupeActive());
    EXPECT_EQ(runningTimers(), 2);
    EXPECT_EQ(overlay->colorPickerTimer->interval(), 50);
    instruments->updateLoupeState(*overlay);
    EXPECT_EQ(loupe()->shownImage().size(), QSize(5, 5));
    instruments->updateColorPickerState(*overlay);
    auto* hud = qobject_cast<ColorPickerHUD*>(overlay->colorPickerHUDWindow.data());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->text(), "HEX  #C89664\nRGB  200, 150, 100\nHSL 30, 47, 58");
    EXPECT_TRUE(hud->isVisible());

    // A left click elsewhere on the desktop copies.
    buttons.press(Qt::LeftButton, {300, 900});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "HEX  #C89664\nRGB  200, 150, 100\nHSL 30, 47, 58\n");
    EXPECT_EQ(sounds.played, QStringList{"Tink"});
    ASSERT_NE(overlay->activeToastWindow, nullptr);

    // The pixel under the pointer, exactly, also far from the display's origin.
    tan.setPixel(1800, 1000, qRgb(4, 5, 6));
    sampler.setPicture(11, tan);
    pointAt({1800, 1080 - 1000});
    overlay->pickColor({});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("HEX  #040506\n"));
    pointAt({900, 1080 - 500});
    overlay->pickColor({});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("HEX  #010203\n"));

    // A left click on the capture copies and never reaches the capture.
    QGuiApplication::clipboard()->clear();
    QWidget* view = overlay->overlayView();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay->windowHandle(), &press);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("HEX  #010203\n"));
    EXPECT_EQ(sounds.played.size(), 4);

    // A right click elsewhere ends the picker, its loupe and HUD with it.
    buttons.press(Qt::RightButton, {5, 5});
    buttons.press(Qt::RightButton, {5, 5});
    settle();
    EXPECT_FALSE(overlay->isColorPickerMode);
    EXPECT_FALSE(overlay->isLoupeActive());
    EXPECT_EQ(overlay->colorPickerHUDWindow, nullptr);
    EXPECT_EQ(runningTimers(), 0);
    EXPECT_FALSE(buttons.isWatching());
}

TEST_F(InstrumentsTest, PickerTakesOverAnOpenLoupeAndClosesItWhenItEnds)
{
    overlay->toggleLoupe();
    QPointer<QWidget> panel = overlay->loupeWindow;
    overlay->toggleColorPicker();
    EXPECT_EQ(overlay->loupeWindow, panel);
    pointAt({700, 680});
    instruments->updateLoupeState(*overlay);
    EXPECT_EQ(loupe()->shownImage().size(), QSize(5, 5));
    overlay->toggleColorPicker();
    EXPECT_FALSE(overlay->isLoupeActive());

    // A failed reading (no display there) copies nothing and makes no sound.
    sampler.setPicture(11, QImage());
    overlay->toggleColorPicker();
    QGuiApplication::clipboard()->setText("kept");
    overlay->pickColor({});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    EXPECT_TRUE(sounds.played.isEmpty());
    overlay->lastColorSampleTime = {};
    instruments->updateColorPickerState(*overlay);
    EXPECT_TRUE(!overlay->colorPickerHUDWindow || !overlay->colorPickerHUDWindow->isVisible());
    overlay->toggleColorPicker();
}

// --- Rulers ----------------------------------------------------------------------------------

TEST(RulerOverlayTest, TicksCountImagePixels)
{
    const auto labels = [](double length, double ppp) {
        QList<int> out;
        for (const auto& [d, label] : RulerOverlay::ticks(length, ppp))
            out << label;
        return out;
    };
    EXPECT_EQ(labels(100, 1), (QList<int>{0, 50, 100}));
    EXPECT_EQ(labels(100, 2), (QList<int>{0, 100, 200}));
    EXPECT_EQ(labels(100, 0.25), (QList<int>{0, 13, 25}));
}

TEST_F(InstrumentsTest, GuidesAreDraggedOutOfTheBandsAndBackIn)
{
    overlay->toggleRuler();
    auto* ruler = qobject_cast<RulerOverlay*>(overlay->rulerOverlay.data());
    ASSERT_NE(ruler, nullptr);
    QWidget* view = overlay->overlayView();
    EXPECT_EQ(ruler->geometry(), view->rect());
    const double H = view->height();
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    // Corner of the rulers: column 0, row 0; the capture's own corner measures negative.
    EXPECT_EQ(ruler->measure({20, H - 20}), QPoint(0, 0));
    EXPECT_FALSE(ruler->getMeasurement({5, H - 5}).has_value());

    send(QEvent::MouseButtonPress, {100, 10}, Qt::LeftButton);  // top band
    send(QEvent::MouseMove, {150, 60}, Qt::LeftButton);
    send(QEvent::MouseMove, {200, 80}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {200, 80}, Qt::NoButton);
    EXPECT_EQ(ruler->verticalGuides(), QList<double>{200});

    send(QEvent::MouseMove, {200, 100}, Qt::NoButton);
    EXPECT_EQ(ruler->currentMeasurementString(), "X: 180, Y: 80");

    send(QEvent::MouseButtonPress, {202, 150}, Qt::LeftButton);  // grabs the guide
    send(QEvent::MouseMove, {10, 150}, Qt::LeftButton);         // into the left band: gone
    send(QEvent::MouseMove, {60, 150}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {60, 150}, Qt::NoButton);
    EXPECT_TRUE(ruler->verticalGuides().isEmpty());

    send(QEvent::MouseButtonPress, {10, 100}, Qt::LeftButton);  // left band: a horizontal guide
    send(QEvent::MouseMove, {60, 120}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {60, 120}, Qt::NoButton);
    EXPECT_EQ(ruler->horizontalGuides(), QList<double>{H - 120});

    // Elsewhere the capture keeps its events: a press there is not the ruler's.
    EXPECT_FALSE(ruler->claims({200, H - 200}));
    EXPECT_TRUE(ruler->claims({200, H - 122}));

    // The colour picker turns the hover box off and back on.
    overlay->toggleColorPicker();
    EXPECT_FALSE(ruler->showsMeasurementTooltip());
    overlay->toggleColorPicker();
    EXPECT_TRUE(ruler->showsMeasurementTooltip());

    overlay->toggleRuler();
    EXPECT_FALSE(overlay->isRulerActive());
    overlay->toggleRuler();
    EXPECT_TRUE(qobject_cast<RulerOverlay*>(overlay->rulerOverlay.data())->verticalGuides().isEmpty());
}

// The rulers read image pixels, on both axes, whatever the capture's pixels
// per point: a capture taken at 2x shows twice the points' numbers.
TEST_F(InstrumentsTest, RulersReadImagePixelsAtEveryScale)
{
    overlay->toggleRuler();
    auto* ruler = qobject_cast<RulerOverlay*>(overlay->rulerOverlay.data());
    ASSERT_NE(ruler, nullptr);
    QWidget* view = overlay->overlayView();
    const double H = view->height();
    const double t = RulerOverlay::rulerThickness;
    // 40 points right of the left band and 30 below the top one: the view's
    // own point (y up from the bottom) and the pointer's (y down).
    const QPointF at(t + 40, H - t - 30);
    const QPointF pointer(t + 40, t + 30);
    const struct { double pixelsPerPoint; QPoint reading; } table[] = {
        {1, {40, 30}}, {1.5, {60, 45}}, {2, {80, 60}}, {3, {120, 90}},
    };
    for (const auto& row : table) {
        ruler->setPixelsPerPoint(row.pixelsPerPoint);
        QMouseEvent move(QEvent::MouseMove, pointer, view->mapToGlobal(pointer), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        EXPECT_EQ(ruler->measure(at), row.reading) << row.pixelsPerPoint << " pixels per point";
        EXPECT_EQ(ruler->currentMeasurementString(),
                  QStringLiteral("X: %1, Y: %2").arg(row.reading.x()).arg(row.reading.y()))
            << row.pixelsPerPoint << " pixels per point";
    }
}

// Every label stays inside its band, however many digits the capture's
// pixels per point give it: nothing of a ruler is drawn over the capture
// itself when no guide or pointer is there.
TEST_F(InstrumentsTest, RulerLabelsStayWithinTheirBandsAtEveryScale)
{
    overlay->toggleRuler();
    auto* ruler = qobject_cast<RulerOverlay*>(overlay->rulerOverlay.data());
    ASSERT_NE(ruler, nullptr);
    const int t = int(RulerOverlay::rulerThickness);
    for (double pixelsPerPoint : {0.25, 1.0, 2.0, 4.0, 30.0}) {
        SCOPED_TRACE(pixelsPerPoint);
        ruler->setPixelsPerPoint(pixelsPerPoint);
        QImage painted(ruler->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        ruler->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
        int spilled = 0;
        for (int y = t; y < painted.height(); ++y)
            for (int x = t; x < painted.width(); ++x)
                spilled += qAlpha(painted.pixel(x, y)) > 0;
        EXPECT_EQ(spilled, 0) << "label pixels drawn over the capture";
        int labelled = 0;  // and the left band still shows its labels
        for (int y = t + 2; y < painted.height(); ++y)
            for (int x = 6; x < t; ++x)
                labelled += qGray(painted.pixel(x, y)) > 200;
        EXPECT_GT(labelled, 0) << "no label in the left band";
    }
}

// The key equivalents the context menu shows work on a focused capture.
TEST_F(InstrumentsTest, KeyEquivalentsSwitchTheInstruments)
{
    QWidget* view = overlay->overlayView();
    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::MetaModifier);
        QApplication::sendEvent(view, &event);
    };
    press(Qt::Key_I);
    EXPECT_TRUE(overlay->isColorPickerMode);
    press(Qt::Key_I);
    EXPECT_FALSE(overlay->isColorPickerMode);
    press(Qt::Key_M);
    EXPECT_TRUE(overlay->isLoupeActive());
    press(Qt::Key_M);
    EXPECT_FALSE(overlay->isLoupeActive());
    press(Qt::Key_R);
    EXPECT_TRUE(overlay->isRulerActive());
    press(Qt::Key_R);
    EXPECT_FALSE(overlay->isRulerActive());
}

// Clicks on this program's menus keep working while the picker runs: they
// neither copy nor end it, and the menu gets them.
TEST_F(InstrumentsTest, PickerLeavesMenusAlone)
{
    overlay->toggleColorPicker();
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(600, 600));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return menu.isVisible(); }));
    QGuiApplication::clipboard()->setText("kept");
    const QPointF inside(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, inside, menu.mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(menu.windowHandle(), &press);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    EXPECT_TRUE(sounds.played.isEmpty());
    EXPECT_TRUE(overlay->isColorPickerMode);
    menu.close();
    overlay->toggleColorPicker();
}
