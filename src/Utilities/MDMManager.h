#pragma once

#include "Platform/ProtectedFile.h"

#include <QString>
#include <QSet>
#include <QStringList>
#include <optional>

class PreferencesStore;

// The administrator's managed configuration and the policy questions asked
// of it. An administrator places a JSON object in
// <config dir>/MorrowFell/Pelloquin/managed.json under one of the system
// configuration folders ($XDG_CONFIG_DIRS, e.g. /etc/xdg); the first folder
// that holds the administrator's file wins. A file counts only when no
// ordinary account could have put it there or changed it (ProtectedFile):
// the folders are the user's to choose, so a file of the user's own is passed
// over with a log line, and can neither lift nor replace a restriction.
// At creation every entry is copied into the
// preferences under "com.pelloquin.app.managed.<key>"; the getters read that copy every time.
// A key that leaves the file, or the whole file going away, removes its copy
// at the next start, so a withdrawn restriction stops applying. The
// administrator's file that cannot be read or parsed, is larger than the cap,
// or is no regular file (a pipe, a link to a device) changes nothing: the
// last good policy stays, and the file is never read whole.
//
// Main thread only.
class MDMManager {
public:
    struct Keys {
        static inline const QString disableExport = QStringLiteral("DisableExport");
        static inline const QString disableCopy = QStringLiteral("DisableCopy");
        static inline const QString disableAnnotations = QStringLiteral("DisableAnnotations");
        static inline const QString auditLoggingRequired = QStringLiteral("AuditLoggingRequired");
        static inline const QString maxCacheAgeDays = QStringLiteral("MaxCacheAgeDays");
        static inline const QString allowedExportFormats = QStringLiteral("AllowedExportFormats");
        static inline const QString enforceWatermark = QStringLiteral("EnforceWatermark");
        static inline const QString watermarkText = QStringLiteral("WatermarkText");
        static inline const QString disableOCR = QStringLiteral("DisableOCR");
        static inline const QString requireAutoCopy = QStringLiteral("RequireAutoCopy");
    };

    enum class MDMAction {
        export_,  // "export" is a C++ keyword
        copy,
        annotate,
        ocr,
    };

    static MDMManager& shared();  // over PreferencesStore::shared() and XdgPaths::configDirs()

    // Mirrors the managed configuration found under `configDirs` into
    // `store`; `ownership` tells the administrator's files from others.
    MDMManager(PreferencesStore& store, const QStringList& configDirs, ProtectedFile ownership = ProtectedFile());

    // The file a configuration is read from, relative to a config folder.
    static QString managedFileName();  // "MorrowFell/Pelloquin/managed.json"

    // The key a managed key is mirrored under.
    static QString mirroredKey(const QString& managedKey);

    bool isExportDisabled() const;
    bool isCopyDisabled() const;
    bool areAnnotationsDisabled() const;
    bool isAuditLoggingRequired() const;
    bool isWatermarkEnforced() const;
    bool isOCRDisabled() const;
    qint64 maxCacheAgeDays() const;            // 2 when missing or below 1
    QStringList allowedExportFormats() const;  // empty: every format is allowed
    std::optional<QString> watermarkText() const;

    bool isActionAllowed(MDMAction action) const;
    // The name is compared upper-cased with the list as the administrator wrote it.
    bool isExportFormatAllowed(const QString& format) const;

private:
    void loadManagedConfiguration(const QStringList& configDirs, const ProtectedFile& ownership);
    bool flag(const QString& managedKey) const;
    // Removes every mirrored key not in `kept`; returns how many went.
    int removeMirroredKeysExcept(const QSet<QString>& kept);

public:
    // An administrator's file is a few hundred bytes; a larger one is refused
    // unread rather than filling memory.
    static constexpr qint64 maximumFileBytes = 1024 * 1024;

private:

    static inline const QString mdmDomain = QStringLiteral("com.pelloquin.app.managed");
    PreferencesStore& m_store;
};
