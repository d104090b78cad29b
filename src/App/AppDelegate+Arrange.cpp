// Hiding, showing, finding and stacking every registered capture at once.
#include "App/AppDelegate.h"

#include "Core/Logger.h"
#include "Core/SwiftText.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace {

constexpr int kArrangeMilliseconds = 300;
constexpr double kCascadeStep = 20;
// On, off, on, off: long enough to catch the eye on a crowded screen.
constexpr int kBlinkSteps[] = {300, 200, 300};

}  // namespace

void AppDelegate::hideAllScreenshots()
{
    for (OverlayWindow* overlay : registeredOverlays()) {
        // A hidden capture must not keep a crop or a text selection running
        // that nobody can see or end.
        overlay->endCropMode();
        overlay->hideTextSelection();
        overlay->hide();
    }
    Logger::shared().info(QStringLiteral("All screenshots hidden"));
    updateStatusMenu();
}

void AppDelegate::unhideAllScreenshots()
{
    for (OverlayWindow* overlay : registeredOverlays()) {
        // Its monitor may have gone while it was hidden.
        overlay->rescueOntoScreenIfStranded();
        overlay->show();
        overlay->raise();
        overlay->activateWindow();
    }
    Logger::shared().info(QStringLiteral("All screenshots unhidden"));
    updateStatusMenu();
}

// Every capture blinks its highlight border twice and ends without it. A
// capture closed meanwhile simply drops out of the sequence.
void AppDelegate::findPelloquins()
{
    const QList<OverlayWindow*> overlays = registeredOverlays();
    if (overlays.isEmpty())
        return;
    QList<QPointer<OverlayWindow>> snapshot;
    for (OverlayWindow* overlay : overlays)
        snapshot << overlay;
    Logger::shared().info(QStringLiteral("Find Pelloquins - blinking %1 screenshots").arg(snapshot.size()));
    auto setAll = [snapshot](bool on) {
        for (const QPointer<OverlayWindow>& overlay : snapshot)
            if (overlay)
                overlay->setSavingHighlight(on);
    };
    setAll(true);
    int elapsed = 0;
    bool on = true;
    for (int step : kBlinkSteps) {
        elapsed += step;
        on = !on;
        QTimer::singleShot(elapsed, this, [setAll, on] { setAll(on); });
    }
}

void AppDelegate::finishArrangeAnimation()
{
    QAbstractAnimation* running = std::exchange(arrangeAnimation_, nullptr);
    if (!running)
        return;
    // A new arrangement starts from where the last one was going; reaching
    // its end finishes it, which also disposes of it.
    running->setCurrentTime(running->duration());
    running->stop();
}

void AppDelegate::animateOrigins(const QList<QPair<QPointer<OverlayWindow>, GlobalPoint>>& moves)
{
    auto* group = new QParallelAnimationGroup(this);
    for (const auto& [overlay, target] : moves) {
        if (!overlay)
            continue;
        auto* animation = new QVariantAnimation(group);
        const GlobalPoint start = overlay->frame().origin();
        animation->setStartValue(QPointF(start.x, start.y));
        animation->setEndValue(QPointF(target.x, target.y));
        animation->setDuration(kArrangeMilliseconds);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<OverlayWindow> window = overlay;
        connect(animation, &QVariantAnimation::valueChanged, group, [window](const QVariant& value) {
            if (window) {
                const QPointF p = value.toPointF();
                window->setFrameOrigin(GlobalPoint{p.x(), p.y()});
            }
        });
        group->addAnimation(animation);
    }
    arrangeAnimation_ = group;
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        if (arrangeAnimation_ == group)
            arrangeAnimation_ = nullptr;
        group->deleteLater();
    });
    group->start();
}

void AppDelegate::groupAllScreenshots()
{
    const QList<OverlayWindow*> overlays = registeredOverlays();
    const auto mainScreen = Desktop::shared().primaryScreen();
    if (overlays.isEmpty() || !mainScreen)
        return;
    finishArrangeAnimation();
    areScreenshotsStacked = true;
    const GlobalRect visible = mainScreen->visibleFrame;
    // Windows stand on whole points. A panel of odd height puts the visible
    // frame's middle on a half point; a stack placed there is read back half
    // a point off, and spreading out would carry that half point along as a
    // drag: one pixel of drift at every round.
    const GlobalPoint origin{std::round(visible.midX() - 200), std::round(visible.midY() - 150)};
    lastStackGroupOrigin = origin;

    QList<QPair<QPointer<OverlayWindow>, GlobalPoint>> moves;
    for (int i = 0; i < overlays.size(); ++i) {
        OverlayWindow* overlay = overlays.at(i);
        overlay->originalFrame = overlay->frame();
        overlay->stackOffset = GlobalPoint{kCascadeStep * i, -kCascadeStep * i};
        moves.append({overlay, GlobalPoint{origin.x + kCascadeStep * i, origin.y - kCascadeStep * i}});
        overlay->raise();  // the last one walked ends in front
    }
    animateOrigins(moves);
    Logger::shared().info(QStringLiteral("Grouped all screenshots"));
    updateStatusMenu();
}

// Every capture goes back to where it stood before stacking, carried along
// by however far the stack was dragged in the meantime.
void AppDelegate::ungroupAllScreenshots()
{
    if (!areScreenshotsStacked)
        return;
    finishArrangeAnimation();
    GlobalPoint delta{0, 0};
    const QList<OverlayWindow*> overlays = registeredOverlays();
    if (lastStackGroupOrigin) {
        for (OverlayWindow* overlay : overlays) {
            if (!overlay->stackOffset)
                continue;
            const GlobalPoint now = overlay->frame().origin();
            // Only a drag of whole points moves the stack; less is the
            // window system rounding where a window stands.
            delta = GlobalPoint{std::round(now.x - lastStackGroupOrigin->x - overlay->stackOffset->x),
                                std::round(now.y - lastStackGroupOrigin->y - overlay->stackOffset->y)};
            break;
        }
    }
    areScreenshotsStacked = false;
    lastStackGroupOrigin.reset();

    QList<QPair<QPointer<OverlayWindow>, GlobalPoint>> moves;
    for (OverlayWindow* overlay : overlays)
        if (overlay->originalFrame)
            moves.append({overlay, GlobalPoint{overlay->originalFrame->x + delta.x, overlay->originalFrame->y + delta.y}});
    animateOrigins(moves);
    Logger::shared().info(QStringLiteral("Ungrouped all screenshots (Delta: ") + SwiftText::point(QPointF(delta.x, delta.y)) +
                          QStringLiteral(")"));
    updateStatusMenu();
}
