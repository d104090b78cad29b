#pragma once

#include <QList>
#include <QString>
#include <optional>

// The build-information keys that AppConfig reads. Each key's text is the
// name under which the build records its value.
enum class AppInfoKey {
    crashReportDSN,
    updatePublicKey,
    updateFeedURL,
    privacyPolicyURL,
    termsOfUseURL,
    updateDownloadURL,
    bundleShortVersion,
    bundleVersion,
};

namespace AppInfoKeys {

QString toString(AppInfoKey key);
std::optional<AppInfoKey> fromString(const QString& rawValue);  // exact, case-sensitive
const QList<AppInfoKey>& allCases();

}  // namespace AppInfoKeys
