#include "Capture/SelectionPanelPool.h"

#include "Capture/SelectionPanel.h"
#include "Capture/SelectionView.h"
#include "Platform/Desktop.h"

#include <QCoreApplication>

#include <algorithm>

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
        kept_.append(panel);
    }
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

int SelectionPanelPool::keptCount() const
{
    int count = 0;
    for (const auto& panel : kept_)
        count += panel ? 1 : 0;
    return count;
}
