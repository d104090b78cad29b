#include "UI/OverlayContextMenuInstruments.h"

#include "Overlay/OverlayWindow.h"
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

OverlayContextMenuInstruments::OverlayContextMenuInstruments(ContextMenuBuilder::Sources sources)
    : sources_(sources)
{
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
        const QString selector = ContextMenuBuilder::selector(action);
        const ContextMenuItemData data = ContextMenuBuilder::itemData(action);
        QTimer::singleShot(0, qApp, [selector, data] { ContextMenuBuilder::perform(selector, data); });
    });
    return menu;
}

void OverlayContextMenuInstruments::toggleLoupe(OverlayWindow&) {}

// Nothing enters colour-picker mode yet; leaving it always works.
void OverlayContextMenuInstruments::toggleColorPicker(OverlayWindow& overlay)
{
    overlay.isColorPickerMode = false;
}
