// The capture end of a region selection: the freeze-frame grab, the settling
// wait, the grab and crop, and the failure alert.
#include "Capture/RegionSelector.h"

#include "Capture/BorderWindow.h"
#include "Capture/CaptureError.h"
#include "Capture/FrozenImageWindow.h"
#include "Capture/RegionCrop.h"
#include "Capture/SelectionPanel.h"
#include "Capture/SizeTooltipWindow.h"
#include "Capture/TimerWindow.h"
#include "Core/DebugLogger.h"
#include "Core/LanguageManager.h"
#include "Core/SwiftText.h"
#include "Platform/Alert.h"
#include "Platform/Desktop.h"
#include "Platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent>

#include <memory>

namespace {

constexpr int kSettleDelayMs = 50;

QString rectText(const GlobalRect& rect)
{
    return SwiftText::rect(QRectF(rect.x, rect.y, rect.width, rect.height));
}

QString rectText(const QRectF& rect)
{
    return SwiftText::rect(rect);
}

}  // namespace

void RegionSelector::captureFrozenScreens(std::function<void()> completion)
{
    DebugLogger::shared().log(QStringLiteral("Capturing frozen screenshots concurrently for freeze-frame mode"));

    // The grabs run in parallel on the thread pool; each result comes back to
    // the GUI thread, which alone writes the map. A selector closed or
    // destroyed in the meantime drops the results and never finishes.
    struct Pending {
        int remaining = 0;
        std::function<void()> completion;
    };
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);

    QList<std::pair<DisplayID, ScreenGrabber::Job>> jobs;
    for (const DesktopScreen& screen : desktop().screens())
        jobs.append({screen.displayID, grabber().prepareGrab(screen.displayID)});
    pending->remaining = int(jobs.size());

    if (jobs.isEmpty()) {
        QMetaObject::invokeMethod(this, [this, pending] {
            if (!isClosed_)
                pending->completion();
        }, Qt::QueuedConnection);
        return;
    }

    QPointer<RegionSelector> self(this);
    for (auto& [displayID, job] : jobs) {
        QThreadPool::globalInstance()->start([self, pending, displayID = displayID, job = std::move(job)] {
            QImage image = job();
            QMetaObject::invokeMethod(qApp, [self, pending, displayID, image = std::move(image)] {
                if (!self || self->isClosed_)
                    return;
                if (!image.isNull()) {
                    self->frozenScreenshots_.insert(displayID, image);
                    DebugLogger::shared().log(QStringLiteral("Captured frozen screenshot for display %1: %2x%3")
                                                  .arg(displayID)
                                                  .arg(image.width())
                                                  .arg(image.height()));
                }
                if (--pending->remaining == 0)
                    pending->completion();
            }, Qt::QueuedConnection);
        });
    }
}

void RegionSelector::performCapture(const GlobalRect& rect, DisplayID displayID)
{
    if (isClosed_)
        return;
    for (const auto& panel : std::as_const(overlayWindows_)) {
        if (panel)
            panel->hide();
    }
    for (const auto& window : std::as_const(backgroundWindows_)) {
        if (window)
            window->hide();
    }
    for (QWidget* window : {static_cast<QWidget*>(sizeTooltipWindow_.data()),
                            static_cast<QWidget*>(borderWindow_.data()), static_cast<QWidget*>(timerWindow_.data())}) {
        if (window)
            window->hide();
    }

    // Give the X server time to repaint what our windows covered before a
    // live grab; close() stops this timer, so a closed selector never grabs.
    if (pendingCapture_)
        pendingCapture_->deleteLater();
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setTimerType(Qt::PreciseTimer);
    settle->setInterval(kSettleDelayMs);
    connect(settle, &QTimer::timeout, this, [this, rect, displayID, settle] {
        settle->deleteLater();
        if (pendingCapture_ == settle)
            pendingCapture_ = nullptr;
        captureAfterUISettled(rect, displayID);
    });
    pendingCapture_ = settle;
    settle->start();
}

void RegionSelector::captureAfterUISettled(const GlobalRect& rect, DisplayID displayID)
{
    if (isClosed_)
        return;
    DebugLogger& log = DebugLogger::shared();
    log.log(QStringLiteral("performCapture (High Quality) started with rect: ") + rectText(rect));

    // The display must still be there: cutting the selection out of another
    // display's image would pin pixels from somewhere the user never chose.
    const std::optional<DesktopScreen> screen = desktop().screenFor(displayID);
    if (!screen) {
        log.log(QStringLiteral("Error: Display %1 is gone").arg(displayID));
        close();
        failCapture(CaptureError(CaptureError::displayNotFound).localizedDescription());
        return;
    }

    QImage source = frozenScreenshots_.value(displayID);
    if (source.isNull()) {
        log.log(QStringLiteral("Live capture: Capturing display %1 now").arg(displayID));
        source = grabber().grabDisplay(displayID);
    }
    if (source.isNull()) {
        log.log(QStringLiteral("Error: No image source available for display %1").arg(displayID));
        close();
        failCapture(CaptureError(CaptureError::sourceImageUnavailable).localizedDescription());
        return;
    }

    const RegionCrop crop = RegionCrop::plan(rect, screen->frame, source.size());
    log.log(QStringLiteral("Cropping frozen image. Screen: %1x%2 Image: %3x%4 Scale: %5")
                .arg(SwiftText::number(screen->frame.width), SwiftText::number(screen->frame.height))
                .arg(source.width())
                .arg(source.height())
                .arg(SwiftText::number(crop.scaleX)));
    log.log(QStringLiteral("Capture Rect: ") + rectText(rect) + QStringLiteral(" -> Pixel Rect: ")
            + rectText(crop.pixelRect) + QStringLiteral(" -> Clamped: ") + rectText(QRectF(crop.cropRect)));

    QImage cropped;
    if (crop.isUsable())
        cropped = RegionCrop::cut(source, crop.cropRect);
    source = QImage();  // let the display image go before the owner gets the crop
    if (cropped.isNull()) {
        log.log(QStringLiteral("Cropping failed"));
        close();
        failCapture(QStringLiteral("Cropping failed"));
        return;
    }

    log.log(QStringLiteral("Crop Success. Size: %1x%2").arg(cropped.width()).arg(cropped.height()));
    close();
    // Delivered from the event loop, not from this selector's own timer, so
    // the owner may destroy the selector inside the callback. The rectangle
    // is where the pixels came from: a selection that ran past the display's
    // edge is delivered clipped, and the pinned window sits on its pixels.
    QMetaObject::invokeMethod(qApp, [onComplete = onComplete_, cropped = std::move(cropped),
                                     captured = crop.capturedRect, displayID] {
        if (onComplete)
            onComplete(cropped, captured, displayID);
    }, Qt::QueuedConnection);
}

void RegionSelector::failCapture(const QString& description)
{
    // The alert runs its own event loop; run it from the application's loop,
    // so the owner may replace this selector meanwhile without harm.
    Alert* presenter = &alert();
    QMetaObject::invokeMethod(qApp, [presenter, description] {
        presenter->run({Alert::Style::Critical,
                        LanguageManager::shared().string(QStringLiteral("alert_capture_failed_title")),
                        description,
                        {LanguageManager::shared().string(QStringLiteral("ok"))}});
    }, Qt::QueuedConnection);
}
