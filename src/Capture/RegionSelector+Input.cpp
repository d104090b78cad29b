// Pointer and keyboard input of a region selection: the drag, the rectangle
// rule, the arrow-key nudge and the mouse-up decision.
#include "Capture/RegionSelector.h"

#include "Capture/LegacyCaptureEngine.h"
#include "Capture/SelectionPanel.h"
#include "Capture/SelectionView.h"
#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Platform/Desktop.h"

#include <cmath>

namespace {

constexpr double kMinimumSelection = 5;  // points; a selection must be wider and higher
constexpr double kNudgeStep = 1;
constexpr double kShiftNudgeStep = 10;

QString rectText(const GlobalRect& rect)
{
    return SwiftText::rect(QRectF(rect.x, rect.y, rect.width, rect.height));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

// The lookup works in display space, so the global point is converted first. Callers dereference
// the stored result at once, so this must yield an ID for each point.
DisplayID RegionSelector::displayUnder(GlobalPoint point) const
{
    return LegacyCaptureEngine::displayID(desktop().toDisplaySpace(point), desktop());
}

void RegionSelector::handleMouseDown(GlobalPoint p)
{
    // The event filter stays installed while the seconds run, so a click in one of our own windows
    // still arrives here and must not begin a new drag.
    if (isCountingDown_)
        return;
    DebugLogger& log = DebugLogger::shared();
    log.log(QStringLiteral("Global mouseDown at: ") + SwiftText::point(QPointF(p.x, p.y)));
    selectionStartPoint_ = p;
    // The display is chosen by the press alone and stays the same when the drag crosses onto
    // another screen.
    activeDisplayID_ = displayUnder(p);
    watchCompositorAhead(*activeDisplayID_);

    log.log(QStringLiteral("Searching %1 overlay windows for matching view").arg(overlayWindows_.size()));
    for (int i = 0; i < overlayWindows_.size(); ++i) {
        SelectionPanel* panel = overlayWindows_.at(i);
        if (!panel)
            continue;
        const bool contains = panel->screenFrame().contains(p);
        log.log(QStringLiteral("  Window[%1] frame=%2 contains=%3 isVisible=%4")
                    .arg(i)
                    .arg(rectText(panel->screenFrame()), boolText(contains), boolText(panel->isVisible())));
        // The first panel in list order wins where display frames overlap.
        if (contains) {
            activeSelectionView_ = panel->selectionView();
            log.log(QStringLiteral("  -> Found activeSelectionView in window[%1]").arg(i));
            break;
        }
    }
    // The drag goes on without a view: the rectangle is still tracked and can be captured, but no
    // panel draws it.
    if (!activeSelectionView_)
        log.log(QStringLiteral("WARNING: activeSelectionView is nil after mouseDown!"));
}

void RegionSelector::handleMouseDragged(GlobalPoint p, Qt::KeyboardModifiers modifiers)
{
    if (isCountingDown_)
        return;
    // The button may have gone down before the event filter was installed; such a drag has no
    // anchor.
    if (!selectionStartPoint_) {
        DebugLogger::shared().log(QStringLiteral("handleMouseDragged: no startPoint, skipping"));
        return;
    }
    // Rebuilt from the fixed start point on each move, so pressing or releasing Shift in mid-drag
    // takes effect with the next one.
    updateSelectionUI(selectionRect(*selectionStartPoint_, p, modifiers), p);
}

void RegionSelector::handleMouseUp()
{
    // The finished selection is still stored, so a second release would start another countdown.
    if (isCountingDown_)
        return;
    // Only the log line depends on this test; keep it the same as the one in finishSelection,
    // which decides.
    if (selectionRect_.width > kMinimumSelection && selectionRect_.height > kMinimumSelection && activeDisplayID_)
        DebugLogger::shared().log(QStringLiteral("Selection complete: ") + rectText(selectionRect_));
    else
        DebugLogger::shared().log(QStringLiteral("Selection too small or no display ID, canceling"));
    finishSelection();
}

// The mouse-up decision: capture (now or after the countdown), or give up.
void RegionSelector::finishSelection()
{
    if (isClosed_)
        return;
    // Both sides must exceed the minimum: 6 × 6 is captured, 5 × 200 closes the selector.
    if (selectionRect_.width > kMinimumSelection && selectionRect_.height > kMinimumSelection && activeDisplayID_) {
        // The countdown shows whole seconds, cut off: 1.9 counts one second, and 0.5 would show
        // zero, so it captures at once.
        if (captureDelay_ >= 1)
            startCountdown(selectionRect_, *activeDisplayID_);
        else
            performCapture(selectionRect_, *activeDisplayID_, false);
        return;
    }
    close();
}

// Works for a drag in any direction, and the size is never negative. With Shift the longer side
// sets both: from (100, 100) to (70, 120) gives dx -30 and dy 20, side 30, corner (70, 130), and
// so the rectangle at (70, 100) sized 30 × 30.
GlobalRect RegionSelector::selectionRect(GlobalPoint from, GlobalPoint to, Qt::KeyboardModifiers modifiers)
{
    double dx = to.x - from.x;
    double dy = to.y - from.y;
    if (modifiers & Qt::ShiftModifier) {
        const double side = std::max(std::abs(dx), std::abs(dy));
        // A difference of zero counts as positive, so a level Shift drag still gives a square,
        // growing upwards.
        dx = dx < 0 ? -side : side;
        dy = dy < 0 ? -side : side;
    }
    const GlobalPoint corner{from.x + dx, from.y + dy};
    return GlobalRect(std::min(from.x, corner.x), std::min(from.y, corner.y), std::abs(corner.x - from.x),
                      std::abs(corner.y - from.y));
}

void RegionSelector::updateSelectionUI(const GlobalRect& rect, GlobalPoint cursorPoint)
{
    // Stored before the tooltip is placed, because updateSizeTooltip reads it to keep the label
    // off the selection.
    selectionRect_ = rect;
    // The active display follows the pointer at once, not at the next frame.
    if (activeSelectionView_)
        activeSelectionView_->showSelection(selectionRect_, true);
    for (const auto& panel : std::as_const(overlayWindows_)) {
        if (!panel || panel->selectionView() == activeSelectionView_)
            continue;
        // An empty rectangle clears whatever another panel still shows, even where the selection
        // reaches onto its display.
        panel->selectionView()->showSelection(GlobalRect(), false);
    }
    updateSizeTooltip(cursorPoint, selectionRect_.size());
}

std::optional<GlobalRect> RegionSelector::activeDisplayFrame() const
{
    if (!activeDisplayID_)
        return std::nullopt;
    const std::optional<DesktopScreen> screen = desktop().screenFor(*activeDisplayID_);
    return screen ? std::optional(screen->frame) : std::nullopt;
}

// The result goes back through handleKey to the event filter: true swallows the key, false lets it
// travel on to the widget. The start point is not moved, so a later mouse move replaces the nudged
// rectangle.
bool RegionSelector::nudgeSelection(int key, Qt::KeyboardModifiers modifiers)
{
    if (selectionRect_.width <= 0 || selectionRect_.height <= 0)
        return false;
    const double step = (modifiers & Qt::ShiftModifier) ? kShiftNudgeStep : kNudgeStep;
    double dx = 0;
    double dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    // Global y grows upwards, so Down subtracts.
    case Qt::Key_Down: dy = -step; break;
    case Qt::Key_Up: dy = step; break;
    default: return false;
    }

    GlobalRect r(selectionRect_.x + dx, selectionRect_.y + dy, selectionRect_.width, selectionRect_.height);
    // Only the position is limited, never the size. On a display from 0 to 1920, a selection at x
    // 1615 and 300 wide moves with Shift+Right to 1625, ends at 1925 and is put back to 1620. With
    // no known display it moves freely.
    if (const std::optional<GlobalRect> display = activeDisplayFrame()) {
        const GlobalRect& d = *display;
        // In this order, so a selection larger than its display ends up
        // aligned with the display's right and top edges.
        if (r.minX() < d.minX())
            r.x = d.minX();
        if (r.minY() < d.minY())
            r.y = d.minY();
        if (r.maxX() > d.maxX())
            r.x = d.maxX() - r.width;
        if (r.maxY() > d.maxY())
            r.y = d.maxY() - r.height;
    }
    // A key press has no pointer position, so the size label is placed from the selection's top
    // right corner.
    updateSelectionUI(r, GlobalPoint{r.maxX(), r.maxY()});
    return true;
}
