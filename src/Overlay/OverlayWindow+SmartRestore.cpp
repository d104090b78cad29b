// Smart restore on the capture's side: shown while one of the applications it
// is pinned to is active, hidden while another is.
#include "Overlay/OverlayWindow.h"

#include "Utilities/SmartRestoreManager.h"

void OverlayWindow::handleSmartRestoreVisibility(const QString& activeBundleID)
{
    SmartRestoreManager& manager = SmartRestoreManager::shared();
    if (!manager.isEnabled() || !manager.isPinned(metadata_.id) || activeBundleID.isEmpty())
        return;
    if (SmartRestoreManager::shouldShow(manager.getPinnedApps(metadata_.id), activeBundleID)) {
        if (!isVisible()) {
            // Shown without taking the focus from the application just activated.
            setAttribute(Qt::WA_ShowWithoutActivating);
            rescueOntoScreenIfStranded();
            show();
        }
    } else if (isVisible()) {
        hide();
    }
}
