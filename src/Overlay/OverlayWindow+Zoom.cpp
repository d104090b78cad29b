// Display image, zoom, frame constraint and flattening of a pinned capture.
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/AppSettings.h"
#include "Core/Constants.h"
#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayGeometry.h"

#include <QPainter>
#include <QTimer>

namespace {

// Desaturates without touching alpha, brightness or contrast; the display and
// the flattened image share it.
QImage grayscaleImage(const QImage& source)
{
    // ARGB32 gives 32-bit pixels with unpremultiplied alpha, so each row can be read as QRgb and
    // the alpha carried over unchanged. If the source already has that format the two share data
    // until scanLine detaches the result, so the caller's image stays in colour.
    QImage result = source.convertToFormat(QImage::Format_ARGB32);
    if (result.isNull())
        return source;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // qGray weighs the channels as (11r + 16g + 5b) / 32, so pure red (255, 0, 0) becomes
            // 87.
            const int gray = qGray(line[x]);
            line[x] = qRgba(gray, gray, gray, qAlpha(line[x]));
        }
    }
    return result;
}

constexpr double kCornerRadius = 8.0;
constexpr double kNeonBorderWidth = 4.0;
constexpr double kAnnotationZPosition = 1000.0;

}  // namespace

// Divides the pixel size by the recorded scale to get the size in points: 3000x2000 pixels at
// scale 2 are shown as 1500x1000.
void OverlayWindow::updateDisplayImage()
{
    const double scale = metadata_.scaleFactor;
    const QSizeF pointSize(capturedImage_.width() / scale, capturedImage_.height() / scale);
    const QImage shown = isGrayscale_ ? grayscaleImage(capturedImage_) : capturedImage_;
    // The constructor's first setFrame runs before there is a view, so the geometry and content
    // rectangle it settled are handed over here.
    if (!overlayView_) {
        overlayView_ = new OverlayContentView(this);
        overlayView_->setGeometry(contentBounds());
        overlayView_->setContentRect(contentRect_);
    }
    overlayView_->setImage(shown, pointSize);
    // The layer gets the capture in colour even while the display is gray. During set-up there is
    // no layer yet, and setupAnnotationLayer passes the image itself.
    if (annotationLayer_)
        annotationLayer_->setBackgroundImage(capturedImage_);
}

// The order matters: updateDisplayImage creates the view everything else uses, applyWindowShape
// reads the corner radius back from it, and the annotation layer is added to the view's own layer.
void OverlayWindow::setupContentView()
{
    updateDisplayImage();
    overlayView_->setCornerRadius(kCornerRadius);
    AppSettings& settings = AppSettings::shared();
    if (settings.neonBorderEnabled()) {
        const int theme = settings.selectedTheme();
        const QColor color = theme == 1 ? QColor(52, 199, 89) : theme == 2 ? QColor(255, 149, 0) : QColor(Qt::cyan);
        overlayView_->setBorder(color, kNeonBorderWidth);
    } else {
        overlayView_->setBorder(QColor(), 0);
    }
    overlayView_->setDelegate(this);
    overlayView_->setGeometry(contentBounds());
    overlayView_->setFocus();
    applyWindowShape();
    updateEdgeCue();
    setupAnnotationLayer();
}

std::optional<DesktopScreen> OverlayWindow::sourceScreen() const
{
    return desktop().screenFor(sourceDisplayID_);
}

// Prefers the scale recorded with the capture, then that of the display it came from, then 1.0. It
// sizes the window, whereas currentScreenScaleFactor follows the screen the window is on now.
double OverlayWindow::captureScaleFactor() const
{
    if (metadata_.scaleFactor > 0)
        return metadata_.scaleFactor;
    if (const auto screen = sourceScreen())
        return screen->devicePixelRatio;
    return 1.0;
}

double OverlayWindow::currentScreenScaleFactor() const
{
    const GlobalRect current = frame();
    // The extra contains check turns down a screen that does not hold the window's centre; the
    // source display's scale is used then.
    if (const auto screen = desktop().screenContaining(current.center(), 0.0); screen && screen->frame.contains(current.center()))
        return screen->devicePixelRatio;
    if (const auto screen = sourceScreen())
        return screen->devicePixelRatio;
    return 1.0;
}

void OverlayWindow::setupAnnotationLayer()
{
    annotationLayer_ = std::make_shared<AnnotationLayer>();
    // annotationFrame measures y from the bottom edge: content at y 5 with height 100 in a view
    // 120 high gives a layer at y 15.
    annotationLayer_->setFrame(annotationFrame());
    const double scale = currentScreenScaleFactor();
    annotationLayer_->setContentsScale(scale);
    overlayView_->layer().setContentsScale(scale);
    annotationLayer_->setZPosition(kAnnotationZPosition);
    annotationLayer_->setHidden(false);
    annotationLayer_->setOpacity(1.0);
    annotationLayer_->setCurrentZoom(metadata_.zoom);
    // Blur strokes are rebuilt from the capture under them.
    annotationLayer_->setBackgroundImage(capturedImage_);
    overlayView_->layer().addSublayer(annotationLayer_);
    DebugLogger::shared().log(QStringLiteral("AnnotationLayer added with frame: ")
                              + SwiftText::rect(annotationLayer_->frame()));
}

// Runs after setupContentView in the constructor, when the annotation layer exists.
void OverlayWindow::restoreAnnotations()
{
    DebugLogger::shared().log(QStringLiteral("Restoring %1 annotations for screenshot %2")
                                  .arg(metadata_.annotations.size())
                                  .arg(metadata_.id.toString(QUuid::WithoutBraces).toUpper()));
    replaceStrokes(metadata_.annotations);
}

GlobalRect OverlayWindow::constrainFrameRect(const GlobalRect& proposed, const std::optional<DesktopScreen>& screen)
{
    // The minimum corner is paired with absolute sizes, so a screen frame with a negative extent
    // still yields a positive rectangle.
    const std::optional<QRectF> screenFrame = screen
        ? std::optional<QRectF>(QRectF(screen->frame.minX(), screen->frame.minY(), std::abs(screen->frame.width),
                                       std::abs(screen->frame.height)))
        : std::nullopt;
    const QRectF result = OverlayGeometry::constrainFrame(
        QRectF(proposed.x, proposed.y, proposed.width, proposed.height), screenFrame);
    return {result.x(), result.y(), result.width(), result.height()};
}

// Ignores a zoom that is not one of the listed levels. Otherwise it resizes the window about its
// centre, constrains it to the screen holding the old centre, and then refits the strokes and any
// open text field.
void OverlayWindow::setZoom(double zoom)
{
    if (!OverlayGeometry::isZoomLevel(zoom, Constants::zoomLevels))
        return;
    const double scale = std::max(captureScaleFactor(), 1.0);
    const QSizeF size = OverlayGeometry::windowSize(capturedImage_.size(), zoom, scale);
    const GlobalRect old = frame();
    const QPointF origin = OverlayGeometry::originKeepingCentre(QRectF(old.x, old.y, old.width, old.height), size);
    // Taken before the window is resized, because zoomActiveTextField needs the field's place at
    // the old zoom.
    const std::optional<QRectF> oldFieldFrame = activeTextField_ ? std::optional(textFieldFrame()) : std::nullopt;
    GlobalRect proposed(origin.x(), origin.y(), size.width(), size.height());
    setFrame(constrainFrameRect(proposed, desktop().screenContaining(old.center())));
    overlayView_->setGeometry(contentBounds());
    applyWindowShape();

    // The old bounds and frame must be read before setFrame replaces them; scaleToFit maps strokes
    // from the old bounds to the new.
    const QRectF oldBounds = annotationLayer_->bounds();
    const QRectF oldLayerFrame(annotationLayer_->frame().topLeft(), oldBounds.size());
    annotationLayer_->setFrame(annotationFrame());
    annotationLayer_->scaleToFit(oldBounds, annotationLayer_->bounds());
    metadata_.zoom = zoom;
    if (oldFieldFrame)
        zoomActiveTextField(*oldFieldFrame, oldLayerFrame);

    // Stroke layers follow at once by transform; drawing them afresh at the new
    // size waits a moment so stepping through zooms stays quick.
    QTimer::singleShot(100, this, [this, zoom] {
        // The window is the timer's context object, so this never runs once the window has been
        // destroyed.
        annotationLayer_->setCurrentZoom(zoom);
        annotationLayer_->rebuildStrokesForCurrentBounds();
        overlayView_->update();
    });

    if (isCropMode_)
        updateCropHandlePositions();
    updateLockIndicatorPosition();
    updateDisplayLockIndicatorPosition();
    // The ruler's scale is worked out from the view's size, so this must follow the view's new
    // geometry.
    updateRulerPixelScale();
    overlayView_->update();
}

void OverlayWindow::toggleZoom()
{
    setZoom(OverlayGeometry::nextZoom(metadata_.zoom, Constants::zoomLevels));
}

// The result has the capture's full pixel size whatever the zoom, and is gray when the display is.
QImage OverlayWindow::renderFlattenedImage() const
{
    const QImage base = isGrayscale_ ? grayscaleImage(capturedImage_) : capturedImage_;
    if (metadata_.annotations.isEmpty())
        return base;
    QImage canvas(capturedImage_.size(), QImage::Format_ARGB32_Premultiplied);
    // A null canvas means its memory could not be had or the capture itself is empty; the capture
    // is returned as it is.
    if (canvas.isNull())
        return capturedImage_;
    // A new QImage holds uninitialised pixels, which would show through wherever the capture is
    // transparent.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const QRectF full(QPointF(0, 0), QSizeF(capturedImage_.size()));
    painter.drawImage(full, base);
    // The layer follows the zoomed window, so its image can differ in size from the capture; it is
    // stretched over the whole canvas with smoothing.
    if (const QImage strokes = annotationLayer_->renderToImage(); !strokes.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(full, strokes);
    }
    painter.end();
    return canvas;
}

// Asks the layer for its strokes, while renderFlattenedImage goes by the metadata's list. The
// layer must already be set up.
bool OverlayWindow::hasAnnotations() const
{
    return !annotationLayer_->getAllStrokes().isEmpty();
}

void OverlayWindow::updateMetadataAnnotations()
{
    DebugLogger::shared().log(QStringLiteral("Metadata Annotations Updated: %1 strokes").arg(metadata_.annotations.size()));
}
