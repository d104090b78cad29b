#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Core/Constants.h"
#include "Core/DebugLogger.h"
#include "Core/ImageConversion.h"
#include "Core/SwiftText.h"
#include "Core/SymbolIcons.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayGeometry.h"
#include "Overlay/OverlayInstruments.h"
#include "Overlay/OverlayTextField.h"
#include "Overlay/OverlayToolState.h"
#include "Overlay/ToolManagerToolState.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Overlay/PointerGesture.h"
#include "Platform/ClickThrough.h"
#include "Platform/CompositorDetector.h"
#include "Platform/CoveringFrame.h"
#include "Platform/GlobalButtonMonitor.h"
#include "Platform/KeyboardState.h"
#include "Platform/ScreenGrabber.h"
#include "Platform/WorkspacePresence.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

QList<OverlayWindow*>& registry()
{
    static QList<OverlayWindow*> overlays;
    return overlays;
}

OverlayWindow::Environment resolved(OverlayWindow::Environment environment)
{
    if (!environment.desktop)
        environment.desktop = &Desktop::shared();
    if (!environment.keyboard)
        environment.keyboard = &KeyboardState::shared();
    if (!environment.compositor)
        environment.compositor = &CompositorDetector::shared();
    if (!environment.buttons)
        environment.buttons = &GlobalButtonMonitor::shared();
    return environment;
}

OverlayToolState* installedToolState = nullptr;

QString rectText(const GlobalRect& r)
{
    return SwiftText::rect(QRectF(r.x, r.y, r.width, r.height));
}

// A capture has no title bar and stays off taskbars and pagers: one small
// size of the icon is all a window switcher shows, and the least sent to
// the X server as the window is made.
const QIcon& captureWindowIcon()
{
    static const QIcon icon = [] {
        QIcon small;
        small.addPixmap(SymbolIcons::windowIcon().pixmap(32));
        return small;
    }();
    return icon;
}

}  // namespace

OverlayWindow::OverlayWindow(QImage image, const CaptureMetadata& metadata)
    : OverlayWindow(std::move(image), metadata, Environment{})
{
}

OverlayWindow::OverlayWindow(QImage image, const CaptureMetadata& metadata, Environment environment)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      environment_(resolved(environment)),
      capturedImage_(std::move(image)),
      metadata_(metadata),
      clickTracker_(QGuiApplication::styleHints()->mouseDoubleClickInterval(),
                    QGuiApplication::styleHints()->startDragDistance())
{
    // A restored record may carry any number; an unusable zoom would size the
    // window to nothing or to infinity, so it starts at 1.0 instead.
    metadata_.zoom = OverlayGeometry::sanitizedZoom(metadata_.zoom, Constants::zoomLevels);

    const double W = capturedImage_.width();
    const double H = capturedImage_.height();
    const GlobalRect& capture = metadata_.captureRect;
    const GlobalPoint centre = capture.center();

    const std::optional<DesktopScreen> underCapture = desktop().screenContaining(centre);
    std::optional<DesktopScreen> screen = underCapture;
    if (!screen)
        screen = desktop().primaryScreen();
    const double s = screen ? screen->devicePixelRatio : 1.0;
    metadata_.scaleFactor = s;
    sourceDisplayID_ = underCapture ? underCapture->displayID : metadata_.displayID;

    const QSizeF size = OverlayGeometry::windowSize(QSize(int(W), int(H)), metadata_.zoom, s);
    const GlobalRect visible = screen ? screen->visibleFrame : GlobalRect(0, 0, 1440, 900);
    const QPointF origin = OverlayGeometry::initialOrigin(
        QRectF(capture.x, capture.y, capture.width, capture.height),
        QRectF(visible.minX(), visible.minY(), std::abs(visible.width), std::abs(visible.height)), size);

    DebugLogger::shared().log(QStringLiteral("OverlayWindow init started"));
    registry().append(this);
    // A see-through window is chosen once, before it is first shown; the
    // shadow's margin comes and goes with the compositor after that.
    translucent_ = environment_.compositor->isCompositing();
    if (translucent_)
        desktop().setShadowMargin(this, CaptureShadow::margin);
    watchCompositor();
    setFrame(GlobalRect(origin.x(), origin.y(), size.width(), size.height()));

    setupWindow();
    setupContentView();
    restoreAnnotations();
    keepCompactCopySoon();

    DebugLogger::shared().log(QStringLiteral("OverlayWindow init completed. Image Size: %1x%2. Window Frame: %3")
                                  .arg(int(W))
                                  .arg(int(H))
                                  .arg(rectText(frame())));
}

OverlayWindow::~OverlayWindow()
{
    // Children are destroyed after this body; an open text field losing its
    // focus then must not commit into a half-destroyed window.
    if (activeTextField_) {
        activeTextField_->disconnect(this);
        delete activeTextField_;
        activeTextField_ = nullptr;
    }
    cancelGesture();
    if (overlayView_)
        overlayView_->setDelegate(nullptr);
    // Closed before its first paint: the memory its background is shown
    // from goes back.
    if (backdropShown_ && windowHandle())
        ScreenGrabber::shared().clearWindowBackdrop(windowHandle());
    cleanupWindowResources();
    registry().removeAll(this);
    DebugLogger::shared().log(QStringLiteral("OverlayWindow deinit"));
}

QList<OverlayWindow*> OverlayWindow::allOverlays()
{
    return registry();
}

void OverlayWindow::setToolState(OverlayToolState* tools)
{
    installedToolState = tools;
}

OverlayToolState& OverlayWindow::toolState()
{
    static ToolManagerToolState application;
    return installedToolState ? *installedToolState : application;
}

// --- Owner -------------------------------------------------------------------

OverlayWindowDelegate* OverlayWindow::overlayDelegate() const
{
    if (overlayDelegateIsObject_ && !overlayDelegateObject_)
        return nullptr;  // the owner has gone
    return overlayDelegate_;
}

void OverlayWindow::setOverlayDelegate(OverlayWindowDelegate* delegate)
{
    overlayDelegate_ = delegate;
    overlayDelegateObject_ = dynamic_cast<QObject*>(delegate);
    overlayDelegateIsObject_ = overlayDelegateObject_ != nullptr;
}

void OverlayWindow::setCapturedImage(QImage image)
{
    compactCopyPending_ = false;  // this image is kept in its compact form now
    capturedImage_ = ImageConversion::compactForKeeping(image);
    if (overlayView_)
        updateDisplayImage();
}

// --- Frame ---------------------------------------------------------------------

GlobalRect OverlayWindow::frame() const
{
    return desktop().frame(this);
}

void OverlayWindow::setFrame(const GlobalRect& frame)
{
    const QRectF content = CoveringFrame::apply(desktop(), this, frame);
    // A content rectangle within a crumb of the view is the view.
    const QRectF whole(QPointF(0, 0), QSizeF(contentBounds().size()));
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-3; };
    const bool fills = near(content.left(), 0) && near(content.top(), 0) && near(content.right(), whole.right())
        && near(content.bottom(), whole.bottom());
    contentRect_ = fills ? QRectF() : content;
    if (overlayView_) {
        overlayView_->setGeometry(contentBounds());
        overlayView_->setContentRect(contentRect_);
    }
    applyInputArea();
}

void OverlayWindow::setFrameOrigin(GlobalPoint origin)
{
    const GlobalRect current = frame();
    desktop().setFrame(this, GlobalRect(origin, current.size()));
}

QRectF OverlayWindow::contentRect() const
{
    return contentRect_.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(contentBounds().size())) : contentRect_;
}

QRectF OverlayWindow::annotationFrame() const
{
    const QRectF content = contentRect();
    return {content.x(), contentBounds().height() - content.bottom(), content.width(), content.height()};
}

void OverlayWindow::prepareForGroupDrag()
{
    initialWindowOrigin = frame().origin();
}

bool OverlayWindow::rescueOntoScreenIfStranded()
{
    const QList<DesktopScreen> screens = desktop().screens();
    QList<GlobalRect> screenRects;
    for (const DesktopScreen& screen : screens)
        screenRects << screen.frame;
    const auto primary = desktop().primaryScreen();
    const auto origin = rescuedOrigin(frame(), screenRects, primary ? std::optional(primary->visibleFrame) : std::nullopt);
    if (!origin)
        return false;
    setFrameOrigin(*origin);
    return true;
}

std::optional<GlobalPoint> OverlayWindow::rescuedOrigin(const GlobalRect& windowFrame, const QList<GlobalRect>& screenRects,
                                                        const std::optional<GlobalRect>& preferredScreen)
{
    if (screenRects.isEmpty())
        return std::nullopt;
    for (const GlobalRect& screen : screenRects)
        if (screen.intersects(windowFrame))
            return std::nullopt;
    return centeredAndClampedOrigin(windowFrame, preferredScreen.value_or(screenRects.first()));
}

GlobalPoint OverlayWindow::centeredAndClampedOrigin(const GlobalRect& windowFrame, const GlobalRect& target)
{
    const double w = windowFrame.width;
    const double h = windowFrame.height;
    const double x0 = target.midX() - w / 2;
    const double y0 = target.midY() - h / 2;
    return GlobalPoint{std::max(target.minX(), std::min(x0, target.maxX() - w)),
                       std::max(target.minY(), std::min(y0, target.maxY() - h))};
}

// --- Set-up and teardown ---------------------------------------------------------

void OverlayWindow::setupWindow()
{
    DebugLogger::shared().log(QStringLiteral("Configuring Overlay Window"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowIcon(captureWindowIcon());

    // With a compositor the rounded corners are truly clear; without one an
    // alpha channel paints black, so the window is cut to shape instead.
    if (translucent_) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        setAttribute(Qt::WA_TranslucentBackground, false);
        setAutoFillBackground(false);
        // The capture covers the whole shaped window: filling the background
        // first would only be painted over (megabytes per paint on a large one).
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    setWindowOpacity(AppSettings::shared().defaultOpacity());
    // Ghost mode comes after the default opacity: the other way round a capture
    // pinned in global ghost mode ignored every click yet looked like any other.
    if (isGlobalGhostMode())
        setGhostMode(true);

    // The tool shortcuts work from every window of the application while an
    // overlay exists, so the overlay watches the application's key presses.
    qApp->installEventFilter(this);
    keyFilterInstalled_ = true;

    connect(&AppNotifications::shared(), &AppNotifications::smartRestoreCheckVisibility, this,
            &OverlayWindow::handleSmartRestoreVisibility);
}

void OverlayWindow::updateEdgeCue()
{
    if (!overlayView_)
        return;
    // With a compositor the window's opacity shows ghost mode; without one
    // opacity does nothing, so the capture draws its own cue. Where the
    // capture casts no shadow of its own, a thin line stands in for it.
    using Cue = OverlayContentView::EdgeCue;
    const bool compositing = environment_.compositor->isCompositing();
    if (isGhostMode_)
        overlayView_->setEdgeCue(compositing ? Cue::none : Cue::ghostDashes);
    else
        overlayView_->setEdgeCue(showsShadow() ? Cue::none : Cue::shadowLine);
    overlayView_->setShadowBeneath(showsShadow());
}

void OverlayWindow::applyWindowShape()
{
    QRegion shape;
    const double radius = overlayView_ ? overlayView_->cornerRadius() : 0;
    if (!environment_.compositor->isCompositing() && radius > 0) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(contentBounds()), radius, radius);
        shape = QRegion(outline.toFillPolygon().toPolygon());
    }
    windowShape_ = shape;
    // The shape goes to the native window only. As a widget mask it would
    // also clip every paint to its one-rectangle-per-corner-row region, and
    // the raster engine keeps a span table of height x rectangles for that
    // clip between paints: some 200 KB for each pinned capture. The corners
    // painted outside the shape are cut away by the X server all the same.
    if (QWindow* window = windowHandle())
        window->setMask(shape);
}

void OverlayWindow::cleanupWindowResources()
{
    if (hasPerformedCleanup_)
        return;
    hasPerformedCleanup_ = true;
    if (colorPickerTimer)
        colorPickerTimer->stop();
    colorPickerTimer = nullptr;
    if (loupeTimer)
        loupeTimer->stop();
    loupeTimer = nullptr;
    if (OverlayInstruments* tools = instruments()) {
        tools->removeColorPickerClickMonitor(*this);
        tools->removeLoupeRightClickMonitor(*this);
    }
    if (keyFilterInstalled_) {
        qApp->removeEventFilter(this);
        keyFilterInstalled_ = false;
    }
    if (colorPickerHUDWindow)
        colorPickerHUDWindow->hide();
    colorPickerHUDWindow = nullptr;
    if (activeToastWindow)
        activeToastWindow->close();
    activeToastWindow = nullptr;
    if (loupeWindow)
        loupeWindow->hide();
    loupeWindow = nullptr;
    colorPickerBitmapRep = QImage();
    removeCropClickMonitor();
    disconnect(&AppNotifications::shared(), nullptr, this, nullptr);
}

void OverlayWindow::windowWillClose()
{
    if (isColorPickerMode)
        toggleColorPicker();
    else if (isLoupeActive())
        toggleLoupe();
    cleanupWindowResources();
}

void OverlayWindow::closeEvent(QCloseEvent* event)
{
    windowWillClose();
    QWidget::closeEvent(event);
}

void OverlayWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* handle = windowHandle()) {
        // The native window may be new (the first show, a re-created window).
        if (handle->mask() != windowShape_)
            handle->setMask(windowShape_);
        // A capture is no application window: taskbars and pagers leave it
        // out. Shown again (smart restore, unhide), it must say so again.
        WorkspacePresence::shared().keepOffTaskbarAndPager(handle);
    }
    // The window manager takes the window on anew at every show: the frame
    // it puts around a capture in ghost mode must pass clicks through too,
    // and the one around its shadow must let clicks reach what is below.
    if (isGhostMode_)
        ClickThrough::shared().setClickThrough(windowHandle(), true);
    applyInputArea();
    putBackdropBeforeMap();
    // Joining every workspace (or staying on this one) is asked once the
    // window is mapped. A window manager that is still placing the window
    // then may report it at the screen's corner; asking for the place it
    // already has makes it report the true one.
    const GlobalRect placed = frame();
    QTimer::singleShot(0, this, [this, placed] {
        applyWorkspacePresence();
        QTimer::singleShot(0, this, [this, placed] {
            if (isVisible() && frame() != placed)
                desktop().setFrame(this, placed);
        });
    });
}

void OverlayWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    QScreen* now = screen();
    if (now != lastScreen_) {
        const bool first = lastScreen_.isNull();
        lastScreen_ = now;
        if (!first)
            handleWindowDidChangeScreen();
    }
}

void OverlayWindow::handleWindowDidChangeScreen()
{
    const double s = currentScreenScaleFactor();
    if (annotationLayer_)
        annotationLayer_->setContentsScale(s);
    if (overlayView_)
        overlayView_->layer().setContentsScale(s);
    updateRulerPixelScale();
}

void OverlayWindow::updateRulerPixelScale()
{
    if (!rulerOverlay || !overlayView_)
        return;
    const double pixelsPerPoint = OverlayGeometry::pixelsPerPoint(capturedImage_.size(), QSizeF(overlayView_->size()));
    if (OverlayInstruments* tools = instruments())
        tools->setRulerPixelsPerPoint(*this, pixelsPerPoint);
}
