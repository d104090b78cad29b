/*
 * Answers permission questions by passing them to a permission source, and guides the user to the
 * settings when something is missing. Checking and prompting for screen recording leads to the
 * request, which leads to opening the settings; both permissions end in the same routine, which
 * either tries a list of links or explains that the desktop has no such pane. The source and the
 * alert are looked up at each use, so nothing learned from one check is carried into the next.
 */
#include "Utilities/PermissionManager.h"

#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/Alert.h"
#include "Platform/PermissionSource.h"

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Ordered from the most specific to the most general, since the caller stops at the first link
// that opens. With Privacy_ScreenCapture as the section, the first two links end in that name,
// while the third names no section and so serves as the last resort.
QStringList settingsLinks(const QString& section)
{
    const QString scheme = QStringLiteral("x-apple.systempreferences:");
    return {
        scheme + QStringLiteral("com.apple.settings.PrivacySecurity.extension?") + section,
        scheme + QStringLiteral("com.apple.preference.security?") + section,
        scheme + QStringLiteral("com.apple.preference.security"),
    };
}

}  // namespace

PermissionManager& PermissionManager::shared()
{
    static PermissionManager manager;
    return manager;
}

PermissionManager::PermissionManager(PermissionSource* source, Alert* alert)
    : source_(source)
    , alert_(alert)
{
}

// The manager never deletes a source it was given, so that source must outlive it. The same holds
// for the alert below.
PermissionSource& PermissionManager::source() const
{
    return source_ ? *source_ : PermissionSource::shared();
}

Alert& PermissionManager::alert() const
{
    return alert_ ? *alert_ : Alert::shared();
}

const QStringList& PermissionManager::screenRecordingSettingsLinks()
{
    static const QStringList links = settingsLinks(QStringLiteral("Privacy_ScreenCapture"));
    return links;
}

const QStringList& PermissionManager::accessibilitySettingsLinks()
{
    static const QStringList links = settingsLinks(QStringLiteral("Privacy_Accessibility"));
    return links;
}

bool PermissionManager::hasScreenRecordingPermission()
{
    const bool granted = source().screenRecordingGranted();
    Logger::shared().debug(QStringLiteral("Screen Recording Permission Check (macOS 11+): ") + boolText(granted));
    return granted;
}

bool PermissionManager::hasAccessibilityPermission()
{
    const bool trusted = source().accessibilityTrusted();
    Logger::shared().debug(QStringLiteral("Accessibility Permission Check: ") + boolText(trusted));
    return trusted;
}

// Both permissions are queried and logged even when the first is denied, so the status is always
// filled in completely.
PermissionManager::PermissionStatus PermissionManager::checkAllPermissions()
{
    PermissionStatus status;
    status.screenRecording = hasScreenRecordingPermission();
    status.accessibility = hasAccessibilityPermission();
    return status;
}

bool PermissionManager::allRequiredPermissionsGranted()
{
    return checkAllPermissions().minimumRequiredGranted();
}

// An existing grant ends the call before the user sees anything. Otherwise the system request is
// made first and the settings are opened straight after it, without waiting here for an answer.
void PermissionManager::requestScreenRecordingPermission()
{
    if (hasScreenRecordingPermission()) {
        Logger::shared().info(QStringLiteral("Screen recording permission already granted"));
        return;
    }
    source().requestScreenRecording();
    openScreenRecordingSettings();
}

void PermissionManager::openScreenRecordingSettings()
{
    openFirstAvailableSettingsURL(screenRecordingSettingsLinks(), QStringLiteral("Screen Recording"),
                                  QStringLiteral("perm_screen_recording"));
}

// Unlike the screen recording request, this one does not look at the current grant first: each
// call makes the request and goes on to the settings.
void PermissionManager::requestAccessibilityPermission()
{
    source().requestAccessibility();
    openAccessibilitySettings();
}

void PermissionManager::openAccessibilitySettings()
{
    openFirstAvailableSettingsURL(accessibilitySettingsLinks(), QStringLiteral("Accessibility"),
                                  QStringLiteral("perm_accessibility"));
}

void PermissionManager::checkAndPromptForScreenRecording()
{
    if (hasScreenRecordingPermission()) {
        Logger::shared().info(QStringLiteral("Screen recording permission verified: Authorized"));
        return;
    }
    Logger::shared().warning(QStringLiteral("Screen recording permission denied or not yet determined"));
    // This checks the grant a second time, so a permission given in between ends there without a
    // prompt.
    requestScreenRecordingPermission();
}

void PermissionManager::openFirstAvailableSettingsURL(const QStringList& links, const QString& permissionName,
                                                      const QString& permissionKey)
{
    PermissionSource& permissions = source();
    if (!permissions.hasSettingsPanes()) {
        // An X11 desktop has no privacy settings to open: say so instead of
        // sending the user looking for a pane that does not exist.
        Logger::shared().info(QStringLiteral("No settings pane for ") + permissionName
                              + QStringLiteral(" permission on this desktop; none is needed"));
        // The alert shows the translated permission name, put into the message by arg(), while the
        // log line above uses the fixed English one.
        const LanguageManager& language = LanguageManager::shared();
        alert().run({Alert::Style::Informational,
                     language.string(QStringLiteral("alert_no_permission_needed_title")),
                     language.string(QStringLiteral("alert_no_permission_needed_msg")).arg(language.string(permissionKey)),
                     {language.string(QStringLiteral("ok"))}});
        return;
    }
    // The first link the source reports as opened ends the search. When each one is refused, the
    // user sees no alert and only the warning below records it.
    for (const QString& link : links) {
        if (permissions.openSettingsLink(link))
            return;
    }
    Logger::shared().warning(QStringLiteral("Failed to open System Settings URL for permissions"));
}
