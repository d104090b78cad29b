#pragma once

#include "Annotation/ClosedNote.h"

#include <QList>
#include <QString>

// A list of closed-note records in one JSON file: the history of closed notes,
// and (in a file of its own) the notes still open when the program ended.
//
// The file is a compact JSON array, rewritten whole and atomically, so an
// interrupted write leaves the previous list. A file that cannot be read, is
// larger than maximumFileBytes or is no regular file (a link to a device) is
// moved aside (see DamagedFiles) before the caller goes on with an empty
// list, so the next save never erases what the user had. Its folder is made
// user-only; when it cannot be made the list lives in memory only.
class StickyNoteHistoryStore {
public:
    // `folder` empty: the program's data folder.
    explicit StickyNoteHistoryStore(QString fileName, QString folder = QString());

    QString filePath() const;
    // The records in file order; empty when there is no file or it could not
    // be read (then it has been moved aside, see above).
    QList<ClosedNote> load();
    // False when the list could not be written (the file is then unchanged);
    // lastError() says why.
    bool save(const QList<ClosedNote>& notes);
    QString lastError() const { return lastError_; }

    static QByteArray encode(const QList<ClosedNote>& notes);
    static Result<QList<ClosedNote>> decode(const QByteArray& data);

    // Largest file read: the reader takes a note of up to 8 MiB of RTF, which
    // Base64 makes about 11 MiB, and the history keeps five. A larger file is
    // set aside unread.
    static constexpr qint64 maximumFileBytes = 64 * 1024 * 1024;

    static constexpr const char* historyFileName = "sticky_notes_history.json";
    static constexpr const char* openNotesFileName = "sticky_notes_open.json";

private:
    bool ensureFolder() const;
    void setAside(const QString& reason);

    QString fileName_;
    QString folder_;
    QString lastError_;
};
