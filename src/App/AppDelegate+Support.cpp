#include "App/AppDelegate.h"

#include "App/UnopenedPageAlert.h"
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
    // The window's texts are fixed when it is built: a window built before the
    // language changed gives way to one in the new language.
    const QString language = LanguageManager::shared().loadedTableCode().value_or(QString());
    if (aboutWindow && aboutWindowLanguage != language)
        delete aboutWindow.data();
    if (!aboutWindow) {
        aboutWindow = new AboutWindowController(this);
        aboutWindowLanguage = language;
    }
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
    const bool answered = updateManager->checkForUpdates(
        AppConfig::link(AppLink::updateDownload), AppConfig::infoString(AppInfoKey::updateFeedURL),
        [self](const QString& address) { return self && self->openExternalURL(address); });
    // A build that names neither an update key nor a web site has no page to
    // send the user to; the shipped help says where new versions come from,
    // so the command is never a dead end. Where not even that opens (no
    // xdg-open), the user is told where it is.
    if (answered || openBundledSupportResource(QStringLiteral("help.html"), QStringLiteral("updates")))
        return;
    Logger::shared().warning(QStringLiteral("The shipped help page could not be opened for the update check"));
    if (const auto help = SupportPages::locate(QStringLiteral("help.html"), supportResourceRoots)) {
        QUrl page = QUrl::fromLocalFile(*help);
        page.setFragment(QStringLiteral("updates"));
        showAlertInTurn(UnopenedPageAlert::cause(page), [page] { UnopenedPageAlert::show(page); });
    }
}

bool AppDelegate::openExternalURL(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http" && scheme != u"file")
        return false;
    return openTellingWhereItIs(url);
}

// A desktop without a web browser takes the address and then opens nothing:
// the user is told where the page is instead of being left with nothing.
bool AppDelegate::openTellingWhereItIs(const QUrl& page)
{
    QPointer<AppDelegate> self(this);
    return WorkspaceOpener::shared().open(page, [self, page] {
        if (self && !self->terminating_)
            self->showAlertInTurn(UnopenedPageAlert::cause(page), [page] { UnopenedPageAlert::show(page); });
    });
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

bool AppDelegate::openBundledSupportResource(const QString& name, const QString& section)
{
    const auto path = SupportPages::locate(name, supportResourceRoots);
    if (!path)
        return false;
    QUrl page = QUrl::fromLocalFile(*path);
    if (!section.isEmpty())
        page.setFragment(section);
    return openTellingWhereItIs(page);
}
