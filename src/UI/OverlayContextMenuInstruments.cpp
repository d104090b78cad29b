/*
 * Holds the parts the loupe and colour picker share, and builds an overlay's context menu.
 * Constructing the object registers the factory that makes rulers for overlays. A menu is built
 * from a snapshot of the overlay's state, and a chosen entry is carried out from the event loop
 * rather than inside the menu's signal. The timer and monitor helpers clear the overlay's pointers
 * at once but leave deletion to the event loop.
 */
#include "UI/OverlayContextMenuInstruments.h"

#include "Core/LanguageManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "Platform/DisplaySampler.h"
#include "Platform/GlobalButtonMonitor.h"
#include "Platform/SoundPlayer.h"
#include "UI/ContextMenuKeyEquivalents.h"
#include "UI/RulerOverlay.h"
#include "Utilities/SmartRestoreManager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

OverlayContextMenuInstruments& OverlayContextMenuInstruments::shared()
{
    static OverlayContextMenuInstruments instruments;
    return instruments;
}

OverlayContextMenuInstruments::OverlayContextMenuInstruments(ContextMenuBuilder::Sources sources, Services services)
    : sources_(sources)
    , services_(services)
{
    LanguageManager* language = sources.language;
    // The factory captures only the language pointer, not this object, so a language passed in
    // must live as long as rulers can be made.
    OverlayWindow::setRulerFactory([language](OverlayWindow& overlay, QWidget* contentView) -> QWidget* {
        if (!contentView)
            return nullptr;
        auto* ruler = new RulerOverlay(contentView, language);
        // Switching the picker on hides the tooltip only of a ruler that already exists; one made
        // while the picker runs has to start hidden.
        ruler->setShowsMeasurementTooltip(!overlay.isColorPickerMode);
        return ruler;
    });
}

Desktop& OverlayContextMenuInstruments::desktop() const
{
    // A service left null falls back to the shared one, looked up at each call; the three
    // accessors below do the same.
    return services_.desktop ? *services_.desktop : Desktop::shared();
}

DisplaySampler& OverlayContextMenuInstruments::sampler() const
{
    return services_.sampler ? *services_.sampler : DisplaySampler::shared();
}

GlobalButtonMonitor& OverlayContextMenuInstruments::buttons() const
{
    return services_.buttons ? *services_.buttons : GlobalButtonMonitor::shared();
}

SoundPlayer& OverlayContextMenuInstruments::sound() const
{
    return services_.sound ? *services_.sound : SoundPlayer::shared();
}

ContextMenuState OverlayContextMenuInstruments::stateOf(const OverlayWindow& overlay)
{
    const SmartRestoreManager& pins = SmartRestoreManager::shared();
    ContextMenuState state;
    state.currentTool = overlay.currentTool();
    state.isColorPickerMode = overlay.isColorPickerMode;
    state.isLoupeActive = overlay.isLoupeActive();
    state.magnificationLevel = overlay.magnificationLevel;
    state.zoom = overlay.metadata().zoom;
    state.id = overlay.metadata().id;
    state.isLocked = overlay.isLocked();
    state.lockToDisplay = overlay.lockToDisplay();
    state.isRulerActive = overlay.isRulerActive();
    state.isGrayscale = overlay.isGrayscale();
    state.isGhostMode = overlay.isGhostMode();
    state.smartRestoreEnabled = pins.isEnabled();
    // Pins are looked up by capture id, so the id must be filled in first.
    state.pinnedApps = pins.getPinnedApps(state.id);
    return state;
}

std::unique_ptr<QMenu> OverlayContextMenuInstruments::buildMenu(OverlayWindow& overlay)
{
    std::unique_ptr<QMenu> menu = ContextMenuBuilder::buildMenu(&overlay, stateOf(overlay), sources_);
    // Submenu choices arrive here too. The command runs after the menu has
    // gone, so one that closes the capture never pulls the menu from under
    // its own event handling.
    QObject::connect(menu.get(), &QMenu::triggered, qApp, [](QAction* action) {
        // Both values are copied out now, because the action may be gone with its menu when the
        // timer fires.
        const QString selector = ContextMenuBuilder::selector(action);
        const ContextMenuItemData data = ContextMenuBuilder::itemData(action);
        QTimer::singleShot(0, qApp, [selector, data] { ContextMenuBuilder::perform(selector, data); });
    });
    ContextMenuKeyEquivalents::install(menu.get());
    return menu;
}

void OverlayContextMenuInstruments::setRulerPixelsPerPoint(OverlayWindow& overlay, double pixelsPerPoint)
{
    if (auto* ruler = qobject_cast<RulerOverlay*>(overlay.rulerOverlay.data()))
        ruler->setPixelsPerPoint(pixelsPerPoint);
}

void OverlayContextMenuInstruments::dropTimer(QPointer<QTimer>& timer)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    timer = nullptr;
}

// A right click can end the loupe or picker from inside a local monitor's own callback, so
// deleting the monitor directly would destroy the running handler.
void OverlayContextMenuInstruments::dropMonitor(QPointer<QObject>& monitor)
{
    if (monitor)
        monitor->deleteLater();
    monitor = nullptr;
}
