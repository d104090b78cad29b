#include "Capture/SelectionPanelPool.h"

#include "Capture/SelectionPanel.h"
#include "Capture/SelectionView.h"
#include "Platform/Desktop.h"
#include "Platform/X11BackingStoreWarmUp.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace {

// What the backing stores made ready at rest may hold: a 1920x1080 display's,
// not a 4K one's, which would more than double what the program holds
// before its first selection.
constexpr qint64 kPreparedStoreBytes = 12 * 1024 * 1024;

}  // namespace

SelectionPanelPool& SelectionPanelPool::shared()
{
    static SelectionPanelPool pool;
    return pool;
}

SelectionPanelPool::SelectionPanelPool()
{
    // Widgets must go while the application still exists; a pool that
    // outlives it only forgets its panels.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { clear(); });
}

SelectionPanel* SelectionPanelPool::take(const GlobalRect& screenFrame, const Desktop& desktop, bool translucent)
{
    for (qsizetype index = 0; index < kept_.size(); ++index) {
        SelectionPanel* panel = kept_.at(index);
        if (!panel || panel->isTranslucent() != translucent || &panel->desktop() != &desktop
            || panel->screenFrame() != screenFrame)
            continue;
        kept_.removeAt(index);
        return panel;
    }
    return new SelectionPanel(screenFrame, desktop, translucent);
}

void SelectionPanelPool::prepare(const Desktop& desktop, bool translucent)
{
    qint64 budget = kPreparedStoreBytes;
    for (const DesktopScreen& screen : desktop.screens()) {
        const bool kept = std::any_of(kept_.cbegin(), kept_.cend(), [&](const QPointer<SelectionPanel>& panel) {
            return panel && panel->isTranslucent() == translucent && &panel->desktop() == &desktop
                && panel->screenFrame() == screen.frame;
        });
        if (kept)
            continue;
        auto* panel = new SelectionPanel(screen.frame, desktop, translucent);
        panel->ensurePolished();
        panel->createWinId();
        prepareBackingStore(panel, &budget);
        kept_.append(panel);
    }
}

// A panel's first paint filled a backing store of the display's size in
// fresh memory, and the first touch of each of its pages cost more than all
// the rest of bringing the selection up. Touched once now, while the program
// rests, it is the store every selection paints into, as the panel kept from
// a selection before has. The X server's first read of those pages, at the
// panel's first flush, cost as much again: it reads them now, from a window
// nobody sees.
void SelectionPanelPool::prepareBackingStore(SelectionPanel* panel, qint64* budget)
{
    QBackingStore* store = panel->backingStore();
    const QSize pixels = panel->size() * panel->devicePixelRatioF();
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    if (!store || bytes > *budget)
        return;
    *budget -= bytes;
    const QRect whole(QPoint(0, 0), panel->size());
    store->resize(whole.size());
    store->beginPaint(whole);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(whole, Qt::transparent);
    }
    store->endPaint();
    X11BackingStoreWarmUp::run(store, panel->isTranslucent());
}

void SelectionPanelPool::giveBack(SelectionPanel* panel)
{
    if (!panel)
        return;
    panel->hide();
    panel->selectionView()->reset();
    kept_.append(panel);
}

void SelectionPanelPool::clear()
{
    const QList<QPointer<SelectionPanel>> panels = std::exchange(kept_, {});
    for (const auto& panel : panels) {
        if (panel)
            panel->deleteLater();
    }
}
