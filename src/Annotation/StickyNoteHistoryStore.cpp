/*
 * Keeps a list of closed notes in a JSON file. save() makes the folder, encodes the whole list and
 * replaces the file; load() reads it within a size limit and decodes it. A file that exists but
 * cannot be read or decoded goes to setAside() before load() returns an empty list, because a
 * later save() writes to the same path. lastError_ belongs to save() alone; load() reports through
 * the log.
 */
#include "Annotation/StickyNoteHistoryStore.h"

#include "Core/Logger.h"
#include "Platform/BoundedFile.h"
#include "Platform/DamagedFiles.h"
#include "Platform/SafeFile.h"
#include "Platform/XdgPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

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

// All or nothing: one bad entry fails the whole list. Skipping it would let the next save drop
// that note for good, while a failure makes load() set the file aside with everything in it.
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
        // Entries are counted from 0 in the message, so the second record is "entry 1".
        if (!note)
            return Result<QList<ClosedNote>>::failure(QStringLiteral("entry %1: ").arg(i) + note.error());
        notes.append(std::move(note).value());
    }
    return notes;
}

// An empty list can mean no file, an unreadable file or a stored empty array; the caller cannot
// tell these apart from the result.
QList<ClosedNote> StickyNoteHistoryStore::load()
{
    const QString path = filePath();
    // A missing file is an ordinary first start, so it is no error and there is nothing to set
    // aside.
    if (!QFileInfo::exists(path)) {
        Logger::shared().debug(QStringLiteral("[StickyNoteManager] No history file found at ") + path);
        return {};
    }
    // Read with a limit: a file grown huge, or a name linked to /dev/zero,
    // must not hold up the start or fill memory.
    const Result<QByteArray> contents = BoundedFile::read(path, maximumFileBytes);
    if (!contents) {
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error loading history: ") + contents.error());
        // Must come before the return: once the caller holds an empty list, it may save at any
        // time.
        setAside(contents.error());
        return {};
    }
    Result<QList<ClosedNote>> notes = decode(*contents);
    if (!notes) {
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error loading history: ") + notes.error());
        setAside(notes.error());
        return {};
    }
    Logger::shared().info(QStringLiteral("[StickyNoteManager] Loaded %1 notes from history").arg(notes->size()));
    return std::move(notes).value();
}

// The unreadable file keeps the user's notes, perhaps in a form a later version
// or a person can still read; the next save must not overwrite it, and the
// user hears where it went.
void StickyNoteHistoryStore::setAside(const QString& reason)
{
    const QString path = filePath();
    if (const Result<QString> kept = DamagedFiles::shared().setAside(path, DamagedFiles::Kind::notes))
        Logger::shared().warning(QStringLiteral("[StickyNoteManager] Unreadable history kept as ") + *kept + QStringLiteral(" (") + reason + QStringLiteral(")"));
    else
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Could not move the unreadable history aside: ") + path);
}

// Replaces the file with exactly the given list, so the caller passes every record it wants kept;
// an empty list writes an empty array.
bool StickyNoteHistoryStore::save(const QList<ClosedNote>& notes)
{
    if (!ensureFolder()) {
        lastError_ = QStringLiteral("cannot create the folder ") + folder_;
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error saving history: ") + lastError_ +
                               QStringLiteral("; the notes stay in memory"));
        return false;
    }
    const QString path = filePath();
    // A failed write leaves the earlier file as it was.
    const Result<QString> written = SafeFile::write(path, encode(notes), SafeFile::Access::userOnly);
    if (!written) {
        lastError_ = written.error();
        Logger::shared().error(QStringLiteral("[StickyNoteManager] Error saving history: ") + written.error() +
                               QStringLiteral(" (") + path + QStringLiteral(" is unchanged)"));
        return false;
    }
    Logger::shared().debug(QStringLiteral("[StickyNoteManager] History saved to disk at ") + path);
    // Cleared only on success, so lastError() always speaks of the latest save.
    lastError_.clear();
    return true;
}
