// Keeping a pinned capture's pixels: a new window paints the image it was
// given, which may be a crop over a whole screen grab's memory (no copy
// between the mouse-up and the first paint), and then keeps a compact copy of
// its own, made off the GUI thread, so the grab's memory goes back at once.
// Until the first paint arrives, the X server shows the grab's pixels.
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

void OverlayWindow::noteContentPainted(QObject* watched, const QEvent* event)
{
    if (!compactCopyPending_ || event->type() != QEvent::Paint || !overlayView_ || watched != overlayView_)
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
