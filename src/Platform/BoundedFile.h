#pragma once

#include "Core/Result.h"

#include <QByteArray>
#include <QString>

// Reads files from the user's folders with a limit set before the first byte
// is read: a record grown huge, or a name linked to /dev/zero, fails with a
// reason instead of filling memory or freezing the reader.
namespace BoundedFile {

// The whole of `path` when it is a regular file (after links) of at most
// `limit` bytes; otherwise the reason it was not read.
Result<QByteArray> read(const QString& path, qint64 limit);

}  // namespace BoundedFile
