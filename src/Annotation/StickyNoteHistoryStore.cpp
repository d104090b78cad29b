#include "Annotation/StickyNoteHistoryStore.h"

#include "Core/Logger.h"
#include "Platform/XdgPaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

StickyNoteHistoryStore::StickyNoteHistoryStore(QString fileName, QString folder)
    : fileName_(std::move(fileName)), folder_(folder.isEmpty() ? XdgPaths::appDataDir() : std::move(folder))
{
}

QString StickyNoteHistoryStore::filePath() const
{
    return folder_ + QLatin1Char('/') + fileName_;
}

bool StickyNoteHistoryStore::ensureFolder() const
{
    return XdgPaths::ensureUserOnlyDir(folder_);
}

QByteArray StickyNoteHistoryStore::encode(const QList<ClosedNote>& notes)
{
    QJsonArray array;
    for (const ClosedNote& note : notes)
        array.append(note.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

Result<QList<ClosedNote>> StickyNoteHistoryStore::decode(const QByteArray& data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Result<QList<ClosedNote>>::failure(parseError.errorString());
    if (!document.isArray())
        return Result<QList<ClosedNote>>::failure(QStringLiteral("the file holds no array"));
    QList<ClosedNote> notes;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        Result<ClosedNote> note = ClosedNote::fromJson(array.at(i));
        if (!note)
            return Result<QList<ClosedNote>>::failure(QStringLiteral("entry %1: ").arg(i) + note.error());
        notes.append(std::move(note).value());
    }
    return notes;
}

QList<ClosedNote> StickyNoteHistoryStore::load()
{
    const QString path = filePath();
    if (!QFileInfo::exists(path)) {
        Logger::shared().debug(QStringLiteral("[StickyNoteManager] No history file found at ") + path);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error loading history: ") + file.errorString());
        setAside(file.errorString());
        return {};
    }
    Result<QList<ClosedNote>> notes = decode(file.readAll());
    file.close();
    if (!notes) {
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error loading history: ") + notes.error());
        setAside(notes.error());
        return {};
    }
    Logger::shared().info(QStringLiteral("[StickyNoteManager] Loaded %1 notes from history").arg(notes->size()));
    return std::move(notes).value();
}

// The unreadable file keeps the user's notes, perhaps in a form a later version
// or a person can still read; the next save must not overwrite it.
void StickyNoteHistoryStore::setAside(const QString& reason)
{
    const QString path = filePath();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".bad-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".bad-") + stamp + QStringLiteral("-%1").arg(n);
    if (QFile::rename(path, aside))
        Logger::shared().warning(QStringLiteral("[StickyNoteManager] Unreadable history kept as ") + aside + QStringLiteral(" (") + reason + QStringLiteral(")"));
    else
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Could not move the unreadable history aside: ") + path);
}

bool StickyNoteHistoryStore::save(const QList<ClosedNote>& notes)
{
    if (!ensureFolder()) {
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error saving history: cannot create the folder ") + folder_ +
                               QStringLiteral("; the notes stay in memory"));
        return false;
    }
    const QString path = filePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error saving history: ") + file.errorString());
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray data = encode(notes);
    if (file.write(data) != data.size() || !file.commit()) {
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error saving history: ") + file.errorString());
        return false;
    }
    Logger::shared().debug(QStringLiteral("[StickyNoteManager] History saved to disk at ") + path);
    return true;
}
