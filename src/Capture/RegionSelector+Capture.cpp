// The capture end of a region selection: the freeze-frame grab, the choice
// of the image to cut from, the crop, and the failure alert.
#include "Capture/RegionSelector.h"

#include "Capture/BorderWindow.h"
#include "Capture/FrozenImageWindow.h"
#include "Capture/RegionCrop.h"
#include "Capture/SelectionPanel.h"
#include "Capture/SizeTooltipWindow.h"
#include "Capture/TimerWindow.h"
#include "Core/DebugLogger.h"
#include "Core/LanguageManager.h"
#include "Core/SwiftText.h"
#include "Platform/Alert.h"
#include "Platform/DamageWatcher.h"
#include "Platform/Desktop.h"
#include "Platform/DisplaySync.h"
#include "Platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace {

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
    DebugLogger::shared().log(QStringLiteral("Capturing frozen screenshots for freeze-frame mode"));

    // Each display is grabbed on the GUI thread, one per turn of the event
    // loop: Qt's screen grabs share the GUI thread's X connection and are not
    // safe from pool threads, where grabs of several monitors at once crashed
    // or came back torn. A grab takes 5 to 20 ms, so nothing waits long. A
    // selector closed or destroyed in the meantime stops and never finishes.
    QList<std::pair<DisplayID, ScreenGrabber::Job>> jobs;
    for (const DesktopScreen& screen : desktop().screens())
        jobs.append({screen.displayID, grabber().prepareGrab(screen.displayID)});
    grabNextFrozenScreen(std::make_shared<QList<std::pair<DisplayID, ScreenGrabber::Job>>>(std::move(jobs)),
                         std::move(completion));
}

void RegionSelector::grabNextFrozenScreen(std::shared_ptr<QList<std::pair<DisplayID, ScreenGrabber::Job>>> jobs,
                                          std::function<void()> completion)
{
    QMetaObject::invokeMethod(this, [this, jobs, completion = std::move(completion)]() mutable {
        if (isClosed_)
            return;
        if (jobs->isEmpty()) {
            completion();
            return;
        }
        auto [displayID, job] = jobs->takeFirst();
        const QImage image = job();
        if (!image.isNull()) {
            frozenScreenshots_.insert(displayID, image);
            DebugLogger::shared().log(QStringLiteral("Captured frozen screenshot for display %1: %2x%3")
                                          .arg(displayID)
                                          .arg(image.width())
                                          .arg(image.height()));
        }
        grabNextFrozenScreen(jobs, std::move(completion));
    }, Qt::QueuedConnection);
}

namespace {

using namespace std::chrono_literals;

// Bound on the wait for a compositor that paints slowly or never reports.
constexpr auto kCompositorFrameWait = 600ms;

}  // namespace

bool RegionSelector::needsCompositorWatch(DisplayID displayID, bool afterCountdown) const
{
    // Only a live grab of the real desktop under a compositor needs it: a
    // frozen image or an opaque panel's backdrop holds no panel at all.
    return reusesPanels() && isCompositing() && !frozenScreenshots_.contains(displayID)
        && (afterCountdown || !backdrops_.contains(displayID));
}

void RegionSelector::startCompositorWatch(DisplayID displayID)
{
    compositorWatch_.reset();
    std::unique_ptr<DamageWatcher> watch = DamageWatcher::create();
    if (!watch || !watch->start(displayID))
        return;
    compositorWatch_ = std::move(watch);
    compositorWatchDisplay_ = displayID;
}

void RegionSelector::watchCompositorAhead(DisplayID displayID)
{
    if ((!compositorWatch_ || compositorWatchDisplay_ != displayID) && needsCompositorWatch(displayID, false))
        startCompositorWatch(displayID);
}

void RegionSelector::watchCompositorBeforeHiding(DisplayID displayID, bool afterCountdown)
{
    if (!needsCompositorWatch(displayID, afterCountdown)) {
        compositorWatch_.reset();
        return;
    }
    if (!compositorWatch_ || compositorWatchDisplay_ != displayID)
        startCompositorWatch(displayID);
    // Forgets what came before: the drag's frames, or the whole display a
    // fresh watch reports once.
    if (compositorWatch_)
        compositorWatch_->waitForDamage(0ms);
}

void RegionSelector::waitForCompositorFrameWithoutPanels()
{
    if (!compositorWatch_)
        return;
    // The panels covered the whole display, so the compositor's first frame
    // without them repaints all of it; a frame it had begun before they went
    // (the last outline of the drag) repaints only a part, and does not count.
    // No wait beyond that one frame: a fixed pause or a wait for the screen to
    // fall quiet cost every pin a tenth of a second and more.
    QElapsedTimer waited;
    waited.start();
    const bool painted = compositorWatch_->waitForDamageCovering(kCompositorFrameWait);
    DebugLogger::shared().log(QStringLiteral("Compositor settled in %1 ms%2")
                                  .arg(waited.elapsed())
                                  .arg(painted ? QString() : QStringLiteral(" (no frame seen)")));
    compositorWatch_.reset();
}

void RegionSelector::performCapture(const GlobalRect& rect, DisplayID displayID, bool afterCountdown)
{
    if (isClosed_)
        return;
    watchCompositorBeforeHiding(displayID, afterCountdown);
    // The small windows go first, so the compositor's frame without the
    // panels, which the grab waits for, is without them too: the size label
    // is never kept inside a screen and may stand over the grabbed area of a
    // neighbouring one.
    for (QWidget* window : {static_cast<QWidget*>(sizeTooltipWindow_.data()),
                            static_cast<QWidget*>(borderWindow_.data()), static_cast<QWidget*>(timerWindow_.data())}) {
        if (window)
            window->hide();
    }
    for (const auto& panel : std::as_const(overlayWindows_)) {
        if (panel)
            panel->hide();
    }
    for (const auto& window : std::as_const(backgroundWindows_)) {
        if (window)
            window->hide();
    }

    // The cut runs on the next turn of the event loop, not inside the
    // mouse-up: whatever closes the selector in between (Escape, a screen
    // change, a new request) stops it, so a closed selector never delivers.
    if (pendingCapture_)
        pendingCapture_->deleteLater();
    auto* next = new QTimer(this);
    next->setSingleShot(true);
    next->setInterval(0);
    connect(next, &QTimer::timeout, this, [this, rect, displayID, afterCountdown, next] {
        next->deleteLater();
        if (pendingCapture_ == next)
            pendingCapture_ = nullptr;
        captureAfterUISettled(rect, displayID, afterCountdown);
    });
    pendingCapture_ = next;
    next->start();
}

void RegionSelector::captureAfterUISettled(const GlobalRect& rect, DisplayID displayID, bool afterCountdown)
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
        failCapture("alert_capture_display_missing");
        return;
    }

    // A frozen display is cut from its frozen image. Without a compositor an
    // immediate capture is cut from the panel's backdrop: that is the very
    // picture the user saw and selected on. Everything else is grabbed live,
    // once the server has taken our windows off the screen.
    QImage source = frozenScreenshots_.value(displayID);
    if (source.isNull() && !afterCountdown)
        source = backdrops_.value(displayID);
    if (source.isNull()) {
        log.log(QStringLiteral("Live capture: Capturing display %1 now").arg(displayID));
        DisplaySync::waitForServer();
        waitForCompositorFrameWithoutPanels();
        source = grabber().grabDisplay(displayID);
    }
    if (source.isNull()) {
        log.log(QStringLiteral("Error: No image source available for display %1").arg(displayID));
        close();
        failCapture("alert_capture_no_image");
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

    // No pixel is copied here: the crop shows the display image's own rows
    // and holds that image until the pinned window has a copy of its own.
    QImage cropped;
    if (crop.isUsable())
        cropped = RegionCrop::cut(source, crop.cropRect);
    source = QImage();
    if (cropped.isNull()) {
        log.log(QStringLiteral("Cropping failed"));
        close();
        failCapture("alert_capture_crop_failed");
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

void RegionSelector::failCapture(const char* descriptionKey)
{
    // The alert runs its own event loop; run it from the application's loop,
    // so the owner may replace this selector meanwhile without harm.
    Alert* presenter = &alert();
    const QString description = LanguageManager::shared().string(QString::fromLatin1(descriptionKey));
    QMetaObject::invokeMethod(qApp, [presenter, description] {
        presenter->run({Alert::Style::Critical,
                        LanguageManager::shared().string(QStringLiteral("alert_capture_failed_title")),
                        description,
                        {LanguageManager::shared().string(QStringLiteral("ok"))}});
    }, Qt::QueuedConnection);
}
