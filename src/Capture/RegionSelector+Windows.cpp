// The windows of a region selection: one panel per display, the frozen
// images behind them, and the size tooltip.
#include "Capture/RegionSelector.h"

#include "Capture/FrozenImageWindow.h"
#include "Capture/SelectionPanel.h"
#include "Capture/SelectionPanelPool.h"
#include "Capture/SelectionView.h"
#include "Capture/SizeTooltipWindow.h"
#include "Core/DebugLogger.h"
#include "Platform/CompositorDetector.h"
#include "Platform/Desktop.h"
#include "Platform/PlatformServices.h"
#include "Platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {
constexpr double kTooltipHeight = 28;
constexpr double kTooltipPadding = 24;
constexpr int kKeyboardGrabRetryMs = 20;
}  // namespace

bool RegionSelector::isCompositing() const
{
    return services_.compositing.value_or(CompositorDetector::shared().isCompositing());
}

// The first selection after a start took fifteen times as long as the next
// ones: most of it the first grab of each display (an opaque panel's
// backdrop, or the capture at the mouse-up), which sets up the memory the X
// server shares with us for it and keeps it for the next grabs; the rest each
// panel's window made and polished anew, and the size label's font opened
// and its glyphs drawn for the first time. The grab's image is let go of at
// once: only its memory is kept.
QList<std::function<void()>> RegionSelector::firstSelectionSteps()
{
    QList<std::function<void()>> steps;
    // Each display's grab: its memory, shared with the X server, is kept
    // for the next grab.
    steps.append([] {
        for (const DesktopScreen& screen : Desktop::shared().screens())
            ScreenGrabber::shared().grabDisplay(screen.displayID);
    });
    steps.append([] { SelectionPanelPool::shared().prepare(Desktop::shared(), CompositorDetector::shared().isCompositing()); });
    steps.append([] {
        SizeTooltipWindow label(false);
        QImage sample(label.size(), QImage::Format_ARGB32_Premultiplied);
        sample.fill(Qt::transparent);
        label.label()->setText(QStringLiteral("1920 × 1080"));
        label.render(&sample);
    });
    return steps;
}

void RegionSelector::createOverlayWindows(bool frozen)
{
    if (frozen)
        createBackgroundWindows();

    const bool seeThrough = isCompositing();
    SelectionPanelPool& pool = SelectionPanelPool::shared();
    for (const DesktopScreen& screen : desktop().screens()) {
        SelectionPanel* panel = reusesPanels() ? pool.take(screen.frame, desktop(), seeThrough)
                                               : new SelectionPanel(screen.frame, desktop(), seeThrough);
        panel->selectionView()->setDelegate(this);
        if (!seeThrough) {
            // Without a compositor the panel cannot be see-through: it shows
            // the display's frozen image, or what the display shows right now.
            QImage backdrop = frozenScreenshots_.value(screen.displayID);
            if (backdrop.isNull()) {
                backdrop = grabber().grabDisplay(screen.displayID);
                if (!backdrop.isNull())
                    backdrops_.insert(screen.displayID, backdrop);
            }
            panel->selectionView()->setBackdrop(backdrop);
        }
        panel->show();
        panel->raise();
        // A kept panel must not flash what it showed for the last selection.
        panel->selectionView()->update();
        // Showing also queues a repaint of the panel and of its view, which
        // Qt runs after the first paint that the map brings: a second paint
        // of the whole display, right when the user starts to drag. The
        // update above already covers every pixel.
        QCoreApplication::removePostedEvents(panel, QEvent::UpdateLater);
        QCoreApplication::removePostedEvents(panel->selectionView(), QEvent::UpdateLater);
        overlayWindows_.append(panel);
    }
    if (reusesPanels())
        pool.clear();  // kept for displays that are gone, or of the other kind

    if (!overlayWindows_.isEmpty()) {
        SelectionPanel* first = overlayWindows_.first();
        first->activateWindow();
        first->selectionView()->setFocus();
        if (PlatformServices::shared().isX11())
            grabKeyboardWhenMapped(first);
    }
}

// Override-redirect windows never get focus from the window manager; take
// the keyboard so Escape and the arrow keys reach the selection. The X server
// refuses a grab for a window that is not mapped yet, so try until it is.
void RegionSelector::grabKeyboardWhenMapped(QWidget* window, int attemptsLeft)
{
    if (isClosed_ || !window || !window->isVisible() || !window->windowHandle())
        return;
    if (window->windowHandle()->setKeyboardGrabEnabled(true) || attemptsLeft <= 0)
        return;
    QPointer<QWidget> target(window);
    QTimer::singleShot(kKeyboardGrabRetryMs, this, [this, target, attemptsLeft] {
        grabKeyboardWhenMapped(target, attemptsLeft - 1);
    });
}

// A panel's first showing painted a fresh backing store of the display's
// size, and on a 3840x2160 display faulting its pages in, here and then at
// the X server, took ten times as long as any later showing (some 200 ms).
// Keeping such a store ready at rest would more than double what the program
// holds before its first selection. Until that paint arrives, the X server
// shows the same pixels from the grab it still shares with us: the backdrop
// copied into the window and dimmed whole, which is what the view paints
// before the user starts to drag.
void RegionSelector::showBackdropAtFirstExpose(const QObject* window)
{
    for (const auto& panel : std::as_const(overlayWindows_)) {
        if (!panel || panel->windowHandle() != window)
            continue;
        if (panel->hasBeenExposed() || !panel->windowHandle()->isExposed())
            return;
        panel->setHasBeenExposed();
        const SelectionView* view = panel->selectionView();
        const GlobalRect& selection = view->selectionRect();
        if (view->hasBackdrop() && !panel->isTranslucent() && (selection.width <= 0 || selection.height <= 0))
            grabber().putVeiledOnWindow(view->backdrop(), panel->windowHandle(), SelectionView::dimming());
        return;
    }
}

void RegionSelector::letGoOfPanel(SelectionPanel* panel)
{
    if (!panel)
        return;
    if (reusesPanels()) {
        SelectionPanelPool::shared().giveBack(panel);
        return;
    }
    panel->hide();
    panel->selectionView()->setDelegate(nullptr);
    panel->deleteLater();
}

void RegionSelector::createBackgroundWindows()
{
    for (const DesktopScreen& screen : desktop().screens()) {
        const QImage image = frozenScreenshots_.value(screen.displayID);
        if (image.isNull()) {
            DebugLogger::shared().log(QStringLiteral("No frozen image for display %1").arg(screen.displayID));
            continue;
        }
        auto* window = new FrozenImageWindow(screen.frame, image, desktop());
        window->show();
        backgroundWindows_.append(window);
        DebugLogger::shared().log(QStringLiteral("Created background window for display %1").arg(screen.displayID));
    }
}

void RegionSelector::createSizeTooltip()
{
    auto* tooltip = new SizeTooltipWindow(isCompositing());
    sizeTooltipWindow_ = tooltip;
    sizeLabel_ = tooltip->label();
}

void RegionSelector::updateSizeTooltip(GlobalPoint p, GlobalSize size)
{
    if (!sizeTooltipWindow_ || !sizeLabel_)
        return;
    const QString text = QStringLiteral("%1 × %2")
                             .arg(qint64(std::trunc(size.width)))
                             .arg(qint64(std::trunc(size.height)));
    sizeLabel_->setText(text);
    const double width = QFontMetricsF(sizeLabel_->font()).horizontalAdvance(text) + kTooltipPadding;
    sizeLabel_->setGeometry(0, 4, int(std::ceil(width)), 20);

    GlobalRect frame(p.x + 15, p.y - 30, width, kTooltipHeight);
    if (frame.intersects(selectionRect_))
        frame = GlobalRect(p.x - width - 15, p.y + 15, width, kTooltipHeight);
    desktop().setFrame(sizeTooltipWindow_.data(), frame);
    if (!sizeTooltipWindow_->isVisible())
        sizeTooltipWindow_->show();
    // Panels and frozen images are stacked by the order they were shown;
    // keep the size in sight above all of them.
    sizeTooltipWindow_->raise();
    sizeTooltipWindow_->repaint();
}

void RegionSelector::hideSizeTooltip()
{
    if (sizeTooltipWindow_)
        sizeTooltipWindow_->hide();
}
