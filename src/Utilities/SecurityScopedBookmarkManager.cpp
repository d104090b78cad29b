#include "Utilities/SecurityScopedBookmarkManager.h"

#include "Core/AppSettings.h"
#include "Core/Logger.h"
#include "Platform/FolderBookmark.h"

#include <QDir>
#include <QStandardPaths>

SecurityScopedBookmarkManager& SecurityScopedBookmarkManager::shared()
{
    static SecurityScopedBookmarkManager manager(AppSettings::shared());
    return manager;
}

SecurityScopedBookmarkManager::SecurityScopedBookmarkManager(AppSettings& settings)
    : settings_(settings)
{
}

void SecurityScopedBookmarkManager::setAutoSaveLocation(const QString& folderPath)
{
    settings_.setAutoSavePath(folderPath);
    const Result<QByteArray> bookmark = FolderBookmark::create(folderPath);
    if (bookmark) {
        settings_.setAutoSavePathBookmark(*bookmark);
        return;
    }
    Logger::shared().warning("Failed to create security-scoped bookmark: " + bookmark.error());
    // A bookmark of the previous folder would still resolve and win over the
    // path just stored, so auto-save would go on writing where the settings no
    // longer say. Without it, the new path is what resolves.
    settings_.setAutoSavePathBookmark(std::nullopt);
}

QString SecurityScopedBookmarkManager::resolvedAutoSaveURL()
{
    if (const auto bookmark = settings_.autoSavePathBookmark()) {
        const Result<FolderBookmark::Resolved> resolved = FolderBookmark::resolve(*bookmark);
        if (resolved) {
            if (resolved->isStale)
                setAutoSaveLocation(resolved->path);
            return resolved->path;
        }
        Logger::shared().warning("Failed to resolve security-scoped bookmark: " + resolved.error());
    }
    if (const auto path = settings_.autoSavePath(); path && !path->isEmpty())
        return *path;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty())
        return desktop;
    return QDir::homePath();
}
