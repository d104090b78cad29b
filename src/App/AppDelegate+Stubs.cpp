#include "App/AppDelegate.h"

#include "Core/Logger.h"

// Windows and features this program does not have on this desktop yet. Their
// menu items stay, so the menus read as they always have; each says so in the
// log instead of doing something half-made.
void AppDelegate::showPreferences()
{
    Logger::shared().info(QStringLiteral("Settings window is not available in this version"));
}

void AppDelegate::openSettings()
{
    showPreferences();
}

void AppDelegate::startNewStickyNote()
{
    Logger::shared().info(QStringLiteral("Sticky notes are not available in this version"));
}

void AppDelegate::restoreLastStickyNote()
{
    Logger::shared().info(QStringLiteral("Sticky notes are not available in this version"));
}
