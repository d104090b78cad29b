// Keeping a pinned capture's pixels: a new window paints the image it was
// given, which may be a crop over a whole screen grab's memory (no copy
// between the mouse-up and the first paint), and then keeps a compact copy of
// its own, made off the GUI thread, so the grab's memory goes back at once.
// Until the first paint arrives, the X server shows the grab's pixels. A
// capture read back from the disk has no grab the server shares: its whole
// picture is drawn before the map and becomes the window's background there.
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/ImageConversion.h"
#include "Overlay/OverlayContentView.h"
#include "Platform/Desktop.h"
#include "Platform/ScreenGrabber.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent>

namespace {

// A window that is not painted soon (not shown yet, or hidden) keeps its
// compact copy all the same.
constexpr int kUnpaintedCopyDelayMs = 250;

}  // namespace

void OverlayWindow::keepCompactCopySoon()
{
    QTimer::singleShot(kUnpaintedCopyDelayMs, this, &OverlayWindow::startCompactCopy);
}

void OverlayWindow::showGrabAtFirstExpose(QObject* watched, const QEvent* event)
{
    if (firstExposeSeen_ || event->type() != QEvent::Expose || !windowHandle() || watched != windowHandle()
        || !windowHandle()->isExposed())
        return;
    firstExposeSeen_ = true;
    // The first paint of a window this large spends most of its time faulting
    // in a fresh backing store, and under a compositor waits behind the
    // compositor's own drawing at the X server. Until it arrives, the server
    // copies the same pixels from the screen grab it still shares with us
    // (around them, the shadow's margin clear). Only a window that shows the
    // grab as it is: the grabber refuses any other size.
    if (compactCopyPending_ && !isGrayscale_)
        ScreenGrabber::shared().putOnWindow(capturedImage_, windowHandle(),
                                            qRound(Desktop::shadowMargin(this) * devicePixelRatioF()));
}

// From showEvent(), whose native window is made but not yet mapped. A
// capture shown as it is, without strokes, goes up as it is (around it the
// shadow's margin clear, as for a new capture); any other is drawn first
// through the window's own painting (zoom, strokes, greys, shadow), the
// same pixels its first paint brings a moment later.
void OverlayWindow::putBackdropBeforeMap()
{
    if (!backdropPending_ || !windowHandle())
        return;
    backdropPending_ = false;
    const qreal ratio = devicePixelRatioF();
    const bool asItIs = !isGrayscale_ && (!annotationLayer_ || annotationLayer_->getAllStrokes().isEmpty());
    if (asItIs) {
        backdropShown_ = ScreenGrabber::shared().setWindowBackdrop(
            capturedImage_, windowHandle(), qRound(Desktop::shadowMargin(this) * ratio));
        if (backdropShown_)
            return;  // else another size: drawn as it shows
    }
    QImage picture((QSizeF(size()) * ratio).toSize(),
                   translucent_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (picture.isNull())
        return;
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    paintingBackdrop_ = true;
    render(&picture, QPoint(), QRegion(), translucent_ ? RenderFlags(DrawChildren) : (DrawWindowBackground | DrawChildren));
    paintingBackdrop_ = false;
    backdropShown_ = ScreenGrabber::shared().setWindowBackdrop(picture, windowHandle());
}

void OverlayWindow::noteContentPainted(QObject* watched, const QEvent* event)
{
    if (paintingBackdrop_ || event->type() != QEvent::Paint || !overlayView_ || watched != overlayView_)
        return;
    if (backdropShown_) {
        // Painted now: a later exposure (a resize, a zoom) must not bring
        // the old picture back for a moment.
        backdropShown_ = false;
        QMetaObject::invokeMethod(this, [this] {
            if (windowHandle())
                ScreenGrabber::shared().clearWindowBackdrop(windowHandle());
        }, Qt::QueuedConnection);
    }
    if (!compactCopyPending_)
        return;
    // The copy starts once this paint is done and on its way to the screen:
    // the first paint never waits for it, nor shares the processor with it.
    QMetaObject::invokeMethod(this, &OverlayWindow::startCompactCopy, Qt::QueuedConnection);
}

void OverlayWindow::startCompactCopy()
{
    if (!compactCopyPending_)
        return;
    compactCopyPending_ = false;
    const QImage shown = capturedImage_;
    const qint64 key = shown.cacheKey();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        adoptCompactCopy(watcher->result(), key);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([shown] { return ImageConversion::compactCopyForKeeping(shown); }));
}

void OverlayWindow::adoptCompactCopy(const QImage& compact, qint64 replacedKey)
{
    // A crop may have replaced the image meanwhile; that one is kept already.
    if (compact.isNull() || capturedImage_.cacheKey() != replacedKey)
        return;
    capturedImage_ = compact;
    if (overlayView_ && !isGrayscale_)
        overlayView_->replaceImageKeepingPixels(capturedImage_);
    if (annotationLayer_)
        annotationLayer_->replaceBackgroundKeepingPixels(capturedImage_);
}
