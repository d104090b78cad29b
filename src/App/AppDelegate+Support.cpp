#include "App/AppDelegate.h"

#include "App/UpdateManager.h"
#include "Core/AppConfig.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/Alert.h"
#include "Platform/WorkspaceOpener.h"
#include "Utilities/SupportPages.h"

#include <QUrl>

void AppDelegate::showAboutWindow()
{
    if (!aboutWindow)
        aboutWindow = new AboutWindowController(this);
    aboutWindow->show();
}

void AppDelegate::showHelp()
{
    openSupportLink(AppConfig::link(AppLink::help), QStringLiteral("help.html"),
                    localizedString(QStringLiteral("alert_help_link_unavailable"),
                                    QStringLiteral("Pelloquin Help could not be opened.")));
}

void AppDelegate::openPrivacyPolicy()
{
    openSupportLink(AppConfig::link(AppLink::privacyPolicy), QStringLiteral("privacy.html"),
                    localizedString(QStringLiteral("alert_privacy_link_unavailable"),
                                    QStringLiteral("Privacy Policy could not be opened.")));
}

void AppDelegate::openTermsOfUse()
{
    openSupportLink(AppConfig::link(AppLink::termsOfUse), QStringLiteral("terms.html"),
                    localizedString(QStringLiteral("alert_terms_link_unavailable"),
                                    QStringLiteral("Terms of Use could not be opened.")));
}

void AppDelegate::checkForUpdates()
{
    Logger::shared().info(QStringLiteral("User requested update check"));
    QPointer<AppDelegate> self(this);
    updateManager->checkForUpdates(AppConfig::link(AppLink::updateDownload),
                                   AppConfig::infoString(AppInfoKey::updateFeedURL),
                                   [self](const QString& address) { return self && self->openExternalURL(address); });
}

bool AppDelegate::openExternalURL(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http" && scheme != u"file")
        return false;
    return WorkspaceOpener::shared().open(url);
}

bool AppDelegate::openSupportLink(const QString& primaryURL, const QString& bundledResource, const QString& fallbackMessage)
{
    if (openExternalURL(primaryURL) || openBundledSupportResource(bundledResource))
        return true;
    Alert::Request request;
    request.style = Alert::Style::Warning;
    request.messageText = localizedString(QStringLiteral("alert_unable_open_link_title"), QStringLiteral("Unable to Open Link"));
    request.informativeText = fallbackMessage;
    request.buttons = {LanguageManager::shared().string(QStringLiteral("ok"))};
    Alert::shared().run(request);
    return false;
}

QString AppDelegate::localizedString(const QString& key, const QString& fallback) const
{
    const QString text = LanguageManager::shared().string(key);
    return text == key ? fallback : text;
}

bool AppDelegate::openBundledSupportResource(const QString& name)
{
    const auto path = SupportPages::locate(name, supportResourceRoots);
    return path && WorkspaceOpener::shared().open(QUrl::fromLocalFile(*path));
}
