#include "App/AppDelegate.h"

#include "App/UserNotices.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/PreferencesStore.h"

#include <QCoreApplication>
#include <QPointer>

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

// The store may be written from any thread; the user is told on the GUI one.
void AppDelegate::installSettingsWriteFailureHandler()
{
    QPointer<AppDelegate> self(this);
    AppSettings::shared().store().setWriteFailureHandler([self](const QString& reason) {
        QMetaObject::invokeMethod(qApp, [self, reason] {
            if (self)
                self->reportSettingsNotSaved(reason);
        }, Qt::QueuedConnection);
    });
}

// Told without taking the keyboard: the change comes from the settings
// window, often while the user types or drags there. The store tells of the
// first failure of a run of them only, so each call is news.
void AppDelegate::reportSettingsNotSaved(const QString& reason)
{
    LanguageManager& texts = LanguageManager::shared();
    notices().tell(UserNotices::Topic::settingsNotSaved, texts.string("alert_settings_not_saved_title"),
                   texts.string("alert_settings_not_saved_msg").arg(reason));
}
