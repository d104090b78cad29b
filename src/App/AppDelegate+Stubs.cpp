#include "App/AppDelegate.h"

#include "Core/AppConfig.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"

#include <QDesktopServices>
#include <QUrl>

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

void AppDelegate::showAboutWindow()
{
    Logger::shared().info(QStringLiteral("About window is not available in this version"));
}

void AppDelegate::startNewStickyNote()
{
    Logger::shared().info(QStringLiteral("Sticky notes are not available in this version"));
}

void AppDelegate::restoreLastStickyNote()
{
    Logger::shared().info(QStringLiteral("Sticky notes are not available in this version"));
}

void AppDelegate::showAllStickyNotes() {}
void AppDelegate::hideAllStickyNotes() {}
void AppDelegate::unhideAllStickyNotes() {}
void AppDelegate::closeAllStickyNotes() {}
void AppDelegate::stickyNoteBold() {}
void AppDelegate::stickyNoteUnderline() {}
void AppDelegate::stickyNoteStrikethrough() {}
void AppDelegate::stickyNoteSetFontSize(const QAction*) {}
void AppDelegate::stickyNoteSetListStyle(const QAction*) {}
void AppDelegate::stickyNoteSetColor(const QAction*) {}
void AppDelegate::stickyNoteToggleLockToDisplay() {}
// No notes yet: the menus keep every note command but a new note disabled.
AppDelegate::StickyNoteMenuState AppDelegate::stickyNoteMenuState() const { return {}; }

void AppDelegate::showHelp() { openExternalURL(QUrl(AppConfig::link(AppLink::help))); }
void AppDelegate::checkForUpdates() { openExternalURL(QUrl(AppConfig::link(AppLink::updateDownload))); }

QString AppDelegate::localizedString(const QString& key, const QString& fallback)
{
    const QString text = LanguageManager::shared().string(key);
    return text == key ? fallback : text;
}

void AppDelegate::openPrivacyPolicy()
{
    openExternalURL(QUrl(AppConfig::link(AppLink::privacyPolicy)));
}

void AppDelegate::openTermsOfUse()
{
    openExternalURL(QUrl(AppConfig::link(AppLink::termsOfUse)));
}

bool AppDelegate::openExternalURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        Logger::shared().warning(QStringLiteral("Refused to open a link with the scheme: ") + scheme.left(20));
        return false;
    }
    return QDesktopServices::openUrl(url);
}
