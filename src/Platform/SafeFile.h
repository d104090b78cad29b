#pragma once

#include "Core/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The one way the program replaces a small file it owns (notes, preferences,
// crash records, the autostart entry, cache records) or one the user chose
// (exports). The bytes go to a new file beside the target; each write is
// checked, the file is synced and closed (each checked too), and only then is
// it renamed over the target and the folder synced. Any failure removes the
// new file, leaves the old one as it was and returns the system's own words
// for the reason ("No space left on device"); the caller names the file.
//
// QSaveFile is not enough on its own: Qt 6.4's commit() reports success when
// the last flush of its buffer fails, so a full disk replaced files with empty
// ones while the program logged them as saved.
namespace SafeFile {

enum class Access {
    userOnly,  // 0600: the program's own records
    shared,    // 0666 less the umask: exports, the autostart entry
};

// Writes `bytes` as the whole of `path`. A file being replaced keeps its
// permissions. On success the result is `path`.
Result<QString> write(const QString& path, const QByteArray& bytes, Access access);

// The first half of write(): the bytes in a new, synced and closed file beside
// `path` that no reader lists ("."-prefixed, ".tmp"), whose name is returned.
// The caller renames it into place or removes it (for files that must be
// placed together).
// With Sync::later the file is not synced here: a file that must reach the
// folder at once (a kill costs nothing in the kernel's cache; only a power
// loss does) is placed first and synced with syncFile() afterwards.
enum class Sync { beforePlacing, later };
Result<QString> writeBeside(const QString& path, const QByteArray& bytes, Access access, Sync sync = Sync::beforePlacing);

// writeBeside() for contents made while they are written (a large image, so
// it never has to be whole in memory): `produce` hands them, part by part,
// to the writer it is given, which answers false once a write has failed.
// When `produce` fails without a failed write, the reason is `produceFailure`.
using Writer = std::function<bool(const char* data, qsizetype size)>;
Result<QString> writeBesideFrom(const QString& path, const std::function<bool(const Writer& write)>& produce,
                                const QString& produceFailure, Access access, Sync sync = Sync::beforePlacing);

// Writes all of `bytes` to the open file `fd`, going on after an interrupted
// write; false, with errno's value in `code`, when the system refuses (a
// write that makes no progress counts as a full disk).
bool writeAll(int fd, const QByteArray& bytes, int* code);

// Syncs a file already in place; false when the system reports a failure.
bool syncFile(const QString& path);

// Syncs the folder that holds `path`, so a rename into it lasts.
void syncFolderOf(const QString& path);

// The system's words for errno `code`, as a user would read them.
QString reason(int code);

}  // namespace SafeFile
