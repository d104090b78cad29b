#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/Logger.h"

// One settings window for the whole run, made on the first request; closing
// it only hides it, so the next request shows it where the user left it.
void AppDelegate::showPreferences()
{
    if (!preferencesWindow_)
        preferencesWindow_ = std::make_unique<PreferencesWindowController>(this);
    preferencesWindow_->showWindow();
}

// A link comes from another program, which keeps the keyboard unless the
// window takes it explicitly.
void AppDelegate::openSettings()
{
    showPreferences();
    preferencesWindow_->raise();
    preferencesWindow_->activateWindow();
    Logger::shared().info(QStringLiteral("Settings window opened from a link"));
}

void AppDelegate::preferencesDidToggleShowInDock(bool showInDock)
{
    if (showInDock != AppSettings::shared().showInDock())
        toggleShowInDock();
}

void AppDelegate::preferencesDidRequestRestart()
{
    Logger::shared().info(QStringLiteral("Restart requested after a language change"));
    restartRequested_ = true;
    terminate();
}
