#include "App/AppDelegate.h"

#include "Core/AppConfig.h"
#include "Core/Logger.h"

#include <QDesktopServices>
#include <QUrl>

// Windows and features this program does not have on this desktop yet. Their
// menu items stay, so the menus read as they always have; each says so in the
// log instead of doing something half-made.
void AppDelegate::showAboutWindow()
{
    Logger::shared().info(QStringLiteral("About window is not available in this version"));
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
