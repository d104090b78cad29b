/*
 * Turns values compiled into the program into a dictionary and answers questions about version,
 * build and links from it. The readers go through infoString, which decides whether a value counts
 * as present, and each adds its own fallback when it does not. Only the help link and the fallback
 * addresses come straight from the build's website address.
 */
#include "Core/AppConfig.h"

#include "BuildInfo.h"

#include <QDebug>

// Both strings are built during static initialisation, so a static initialiser in another source
// file must not read them: the order between files is not fixed.
const QString AppConfig::supportEmail = QString::fromUtf8(BuildInfo::supportEmail);
const QString AppConfig::crashReportSubject = QStringLiteral("Pelloquin Linux Crash Report");

const AppConfig::InfoDictionary& AppConfig::bundleInfo()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid while
    // the program runs.
    static const InfoDictionary info = [] {
        const std::pair<AppInfoKey, const char*> values[] = {
            {AppInfoKey::crashReportDSN, BuildInfo::crashReportEndpoint},
            {AppInfoKey::updatePublicKey, BuildInfo::updatePublicKey},
            {AppInfoKey::updateFeedURL, BuildInfo::updateFeedURL},
            {AppInfoKey::privacyPolicyURL, BuildInfo::privacyPolicyURL},
            {AppInfoKey::termsOfUseURL, BuildInfo::termsURL},
            {AppInfoKey::updateDownloadURL, BuildInfo::updateDownloadURL},
            {AppInfoKey::bundleShortVersion, BuildInfo::version},
            {AppInfoKey::bundleVersion, BuildInfo::buildNumber},
        };
        InfoDictionary map;
        for (const auto& [key, value] : values)
            map.insert(AppInfoKeys::toString(key), QString::fromUtf8(value));
        return map;
    }();
    return info;
}

std::optional<QString> AppConfig::infoString(AppInfoKey key, const InfoDictionary& info)
{
    const QVariant value = info.value(AppInfoKeys::toString(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;

    QString text;
    if (value.canConvert<QString>()) {
        text = value.toString();
    } else {
        // The temporary QDebug writes into `text` and is destroyed at the end of this statement,
        // so the text is complete before it is trimmed.
        QDebug(&text).noquote() << value;
    }
    // Trimming comes first so that " $(NAME) " is still recognised as a reference and a value of
    // spaces alone counts as empty.
    text = text.trimmed();
    if (text.startsWith(QLatin1String("$(")) && text.endsWith(QLatin1Char(')')))
        return std::nullopt;
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString AppConfig::link(AppLink link, const InfoDictionary& info)
{
    const QString site = QString::fromUtf8(BuildInfo::websiteURL);
    switch (link) {
    case AppLink::help:
        return site + QStringLiteral("/pelloquin/help");
    case AppLink::privacyPolicy:
        return infoString(AppInfoKey::privacyPolicyURL, info).value_or(site + QStringLiteral("/privacy"));
    case AppLink::termsOfUse:
        return infoString(AppInfoKey::termsOfUseURL, info).value_or(site + QStringLiteral("/terms"));
    case AppLink::updateDownload:
        return infoString(AppInfoKey::updateDownloadURL, info)
            .value_or(site + QStringLiteral("/pelloquin/download"));
    case AppLink::updateFeed:
        if (auto feed = infoString(AppInfoKey::updateFeedURL, info))
            return *feed;
        // Without a feed the download link stands in, with its own override and fallback. That
        // case does not call back here, so the recursion ends after one step.
        return AppConfig::link(AppLink::updateDownload, info);
    }
    // Reached only by a value that none of the cases names.
    return site;
}

QString AppConfig::appVersion(const InfoDictionary& info)
{
    return infoString(AppInfoKey::bundleShortVersion, info).value_or(QStringLiteral("0"));
}

QString AppConfig::appBuild(const InfoDictionary& info)
{
    return infoString(AppInfoKey::bundleVersion, info).value_or(QStringLiteral("0"));
}

QString AppConfig::releaseName(const InfoDictionary& info)
{
    // Version "1.2" and build "34" give "1.2+34"; with neither present the result is "0+0".
    return appVersion(info) + QLatin1Char('+') + appBuild(info);
}
