#pragma once

#include "Core/Result.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <mutex>

// A file of the user's that cannot be read (settings, notes, the record of a
// closed capture) is never overwritten and never read again in vain: it is
// moved aside under a name of its own, and the user hears once which file it
// was and where it now is. Each copy is named by the time it was set aside
// ("<name>.damaged-<UTC time>", with "-2", "-3"… for more in one second), so
// one copy never replaces another. Safe to use from any thread.
class DamagedFiles : public QObject {
    Q_OBJECT
public:
    // Records of closed captures are told of by the restore that met them.
    enum class Kind { settings, notes };
    struct Notice {
        Kind kind;
        QString original;
        QString keptAs;
    };

    static DamagedFiles& shared();
    using QObject::QObject;

    // "<path>.damaged-<yyyyMMdd-HHmmss>Z" of `now`, UTC.
    static QString asideName(const QString& path, const QDateTime& now);
    // Moves `path` aside under asideName (or that name with a count when it
    // is taken), never replacing a file; the name it is kept as, or why it
    // could not be moved.
    static Result<QString> moveAside(const QString& path);

    // Moves `path` aside and keeps a notice of it for the user (when it was moved).
    Result<QString> setAside(const QString& path, Kind kind);
    // The notices not taken yet, oldest first; each is handed out once.
    QList<Notice> takeNotices();

Q_SIGNALS:
    // A notice was kept (emitted on the thread that set the file aside).
    void noticeAdded();

private:
    std::mutex mutex_;
    QList<Notice> notices_;
};
