/*
 * Converts between the configuration keys and their text names, with a single table behind both
 * directions and the list of keys. A new key needs a row there, or toString gives it an empty name
 * and allCases leaves it out.
 */
#include "Core/AppInfoKey.h"

#include <utility>

namespace {

// One table: the order is allCases, the text is the raw value.
const std::pair<AppInfoKey, const char*> table[] = {
    {AppInfoKey::crashReportDSN, "CrashReportDSN"},
    {AppInfoKey::updatePublicKey, "PelloquinUpdatePublicKey"},
    {AppInfoKey::updateFeedURL, "PelloquinUpdateFeedURL"},
    {AppInfoKey::privacyPolicyURL, "PelloquinPrivacyPolicyURL"},
    {AppInfoKey::termsOfUseURL, "PelloquinTermsURL"},
    {AppInfoKey::updateDownloadURL, "PelloquinUpdateURL"},
    {AppInfoKey::bundleShortVersion, "CFBundleShortVersionString"},
    {AppInfoKey::bundleVersion, "CFBundleVersion"},
};

}  // namespace

namespace AppInfoKeys {

QString toString(AppInfoKey key)
{
    for (const auto& [k, text] : table)
        if (k == key)
            return QString::fromLatin1(text);
    return {};
}

// The match is exact, including upper and lower case; text that no row holds gives nothing.
std::optional<AppInfoKey> fromString(const QString& rawValue)
{
    for (const auto& [k, text] : table)
        if (rawValue == QLatin1String(text))
            return k;
    return std::nullopt;
}

const QList<AppInfoKey>& allCases()
{
    // Filled once from the table, in row order, and then shared by every caller.
    static const QList<AppInfoKey> cases = [] {
        QList<AppInfoKey> list;
        for (const auto& entry : table)
            list.append(entry.first);
        return list;
    }();
    return cases;
}

}  // namespace AppInfoKeys
