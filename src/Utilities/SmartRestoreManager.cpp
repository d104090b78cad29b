#include "Utilities/SmartRestoreManager.h"

#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Core/Logger.h"

namespace {

QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

SmartRestoreManager& SmartRestoreManager::shared()
{
    static SmartRestoreManager* manager =
        new SmartRestoreManager(FrontmostApplication::shared(), AppSettings::shared(), AppNotifications::shared());
    return *manager;
}

SmartRestoreManager::SmartRestoreManager(FrontmostApplication& frontmost, AppSettings& settings,
                                         AppNotifications& notifications)
    : frontmost_(frontmost), settings_(settings), notifications_(notifications)
{
    startMonitoring();
}

bool SmartRestoreManager::isEnabled() const
{
    return settings_.smartRestoreEnabled();
}

void SmartRestoreManager::setEnabled(bool enabled)
{
    settings_.setSmartRestoreEnabled(enabled);
}

void SmartRestoreManager::startMonitoring()
{
    connect(&frontmost_, &FrontmostApplication::applicationActivated, this, &SmartRestoreManager::appDidActivate);
}

void SmartRestoreManager::appDidActivate(const FrontmostApplication::Application& application)
{
    // Our own windows take the focus when the user clicks a capture, opens its
    // menu or a dialog; hiding the captures then would hide the very window
    // the user is working with.
    if (application.isOwnApplication || application.identifier.isEmpty())
        return;
    lastForeignApplication_ = application.identifier;
    if (!isEnabled())
        return;
    Logger::shared().info(QStringLiteral("App Activated: ") + application.identifier);
    checkVisibilityForAllOverlays(application.identifier);
}

void SmartRestoreManager::checkVisibilityForAllOverlays(const QString& activeBundleID)
{
    notifications_.post(QString::fromLatin1(AppNotifications::smartRestoreCheckVisibilityName), activeBundleID);
}

void SmartRestoreManager::pinOverlay(const QUuid& overlayID, const QString& appBundleID)
{
    pinnedApps_[overlayID].insert(appBundleID);
    Logger::shared().info(QStringLiteral("Pinned overlay ") + idText(overlayID) + QStringLiteral(" to ") + appBundleID);
    updateOverlayVisibility(overlayID);
}

void SmartRestoreManager::unpinOverlay(const QUuid& overlayID, const QString& appBundleID)
{
    const auto entry = pinnedApps_.find(overlayID);
    if (entry != pinnedApps_.end()) {
        entry->remove(appBundleID);
        if (entry->isEmpty())
            pinnedApps_.erase(entry);
    }
    Logger::shared().info(QStringLiteral("Unpinned overlay ") + idText(overlayID) + QStringLiteral(" from ") +
                          appBundleID);
}

bool SmartRestoreManager::isPinned(const QUuid& overlayID) const
{
    const auto entry = pinnedApps_.constFind(overlayID);
    return entry != pinnedApps_.cend() && !entry->isEmpty();
}

QSet<QString> SmartRestoreManager::getPinnedApps(const QUuid& overlayID) const
{
    return pinnedApps_.value(overlayID);
}

void SmartRestoreManager::clearPins(const QUuid& overlayID)
{
    pinnedApps_.remove(overlayID);
}

void SmartRestoreManager::updateOverlayVisibility(const QUuid&)
{
    // Every capture re-checks itself, not only the one just pinned. While one
    // of our own windows is active (the capture's menu that made the pin) the
    // application the user came from is still the one that counts.
    const std::optional<FrontmostApplication::Application> front = frontmost_.frontmostApplication();
    if (!front)
        return;
    if (!front->isOwnApplication && !front->identifier.isEmpty())
        checkVisibilityForAllOverlays(front->identifier);
    else if (front->isOwnApplication && !lastForeignApplication_.isEmpty())
        checkVisibilityForAllOverlays(lastForeignApplication_);
}
