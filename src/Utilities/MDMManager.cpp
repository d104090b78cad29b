#include "Utilities/MDMManager.h"

#include "Core/Logger.h"
#include "Platform/BoundedFile.h"
#include "Platform/PreferencesStore.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

MDMManager& MDMManager::shared()
{
    static MDMManager* instance = new MDMManager(PreferencesStore::shared(), XdgPaths::configDirs());
    return *instance;
}

MDMManager::MDMManager(PreferencesStore& store, const QStringList& configDirs, ProtectedFile ownership)
    : m_store(store)
{
    loadManagedConfiguration(configDirs, ownership);
}

QString MDMManager::managedFileName()
{
    return QStringLiteral("MorrowFell/Pelloquin/managed.json");
}

QString MDMManager::mirroredKey(const QString& managedKey)
{
    return mdmDomain + QLatin1Char('.') + managedKey;
}

void MDMManager::loadManagedConfiguration(const QStringList& configDirs, const ProtectedFile& ownership)
{
    QString path;
    for (const QString& dir : configDirs) {
        if (dir.isEmpty())
            continue;
        const QString candidate = QDir(dir).filePath(managedFileName());
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (const auto reason = ownership.whyNotProtected(candidate)) {
            // Anyone could have put this one there: it is not a policy.
            Logger::shared().warning(QStringLiteral("Ignoring managed configuration %1: %2, so it is not the administrator's")
                                         .arg(candidate, *reason));
            continue;
        }
        path = candidate;
        break;
    }
    if (path.isEmpty()) {
        // The administrator took the whole configuration away: nothing of it
        // may go on restricting the user.
        const int withdrawn = removeMirroredKeysExcept({});
        if (withdrawn > 0)
            Logger::shared().info(QStringLiteral("Managed configuration withdrawn: %1 mirrored keys removed").arg(withdrawn));
        return;
    }

    // The administrator's own file, but unusable: a pipe, a link to a device,
    // a file grown past the cap. None of it is read, and the last good mirror
    // stays in force rather than a restriction being lifted.
    const Result<QByteArray> contents = BoundedFile::read(path, maximumFileBytes);
    if (!contents) {
        Logger::shared().warning(QStringLiteral("Ignoring managed configuration %1: %2; the last good policy stays")
                                     .arg(path, contents.error()));
        return;
    }
    // What it points to must be the administrator's as well.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (const auto reason = ownership.whyNotProtected(target.isEmpty() ? path : target)) {
        Logger::shared().warning(QStringLiteral("Ignoring managed configuration %1: %2; the last good policy stays")
                                     .arg(path, *reason));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*contents, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason = error.error != QJsonParseError::NoError
            ? QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)
            : QStringLiteral("not a JSON object");
        // Half a policy could silently lift a restriction, so none of it is
        // used, and the last good mirror stays in force.
        Logger::shared().warning(QStringLiteral("Ignoring malformed managed configuration %1: %2").arg(path, reason));
        return;
    }

    const QVariantMap entries = document.object().toVariantMap();
    QSet<QString> present;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it.value().isNull())
            continue;  // JSON null has no stored form; a missing value reads as unset anyway
        m_store.set(mirroredKey(it.key()), it.value());
        present.insert(mirroredKey(it.key()));
    }
    // A key the administrator dropped from the file is dropped from the mirror,
    // so a withdrawn restriction stops applying.
    removeMirroredKeysExcept(present);
    Logger::shared().info(QStringLiteral("Loaded MDM configuration"));
}

int MDMManager::removeMirroredKeysExcept(const QSet<QString>& kept)
{
    const QString prefix = mdmDomain + QLatin1Char('.');
    int removed = 0;
    for (const QString& key : m_store.storedKeys()) {
        if (key.startsWith(prefix) && !kept.contains(key)) {
            m_store.removeObject(key);
            ++removed;
        }
    }
    return removed;
}

bool MDMManager::flag(const QString& managedKey) const
{
    return m_store.boolValue(mirroredKey(managedKey));
}

bool MDMManager::isExportDisabled() const { return flag(Keys::disableExport); }
bool MDMManager::isCopyDisabled() const { return flag(Keys::disableCopy); }
bool MDMManager::areAnnotationsDisabled() const { return flag(Keys::disableAnnotations); }
bool MDMManager::isAuditLoggingRequired() const { return flag(Keys::auditLoggingRequired); }
bool MDMManager::isWatermarkEnforced() const { return flag(Keys::enforceWatermark); }
bool MDMManager::isOCRDisabled() const { return flag(Keys::disableOCR); }

qint64 MDMManager::maxCacheAgeDays() const
{
    const qint64 days = m_store.integer(mirroredKey(Keys::maxCacheAgeDays));
    return days < 1 ? 2 : days;
}

QStringList MDMManager::allowedExportFormats() const
{
    return m_store.stringList(mirroredKey(Keys::allowedExportFormats)).value_or(QStringList());
}

std::optional<QString> MDMManager::watermarkText() const
{
    return m_store.string(mirroredKey(Keys::watermarkText));
}

bool MDMManager::isActionAllowed(MDMAction action) const
{
    switch (action) {
    case MDMAction::export_:
        return !isExportDisabled();
    case MDMAction::copy:
        return !isCopyDisabled();
    case MDMAction::annotate:
        return !areAnnotationsDisabled();
    case MDMAction::ocr:
        return !isOCRDisabled();
    }
    return true;
}

bool MDMManager::isExportFormatAllowed(const QString& format) const
{
    const QStringList allowed = allowedExportFormats();
    return allowed.isEmpty() || allowed.contains(format.toUpper());
}
