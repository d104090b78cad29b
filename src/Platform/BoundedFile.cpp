#include "Platform/BoundedFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace BoundedFile {

Result<QByteArray> read(const QString& path, qint64 limit)
{
    const QFileInfo info(path);
    // Devices and pipes report no size and may never end.
    if (!info.exists() || !info.isFile())
        return Result<QByteArray>::failure(QStringLiteral("Not a regular file."));
    if (info.size() > limit)
        return Result<QByteArray>::failure(QStringLiteral("The file is larger than %1 bytes.").arg(limit));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(file.errorString());
    // The size may change between the look and the read: read no more than
    // allowed. The buffer follows the size seen, not the limit: a few bytes
    // read under a 16 MiB limit must not cost a 16 MiB allocation.
    QByteArray bytes = file.read(std::min(limit, info.size()) + 1);
    while (bytes.size() <= limit && !file.atEnd()) {
        const QByteArray more = file.read(std::min<qint64>(limit + 1 - bytes.size(), 1024 * 1024));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > limit)
        return Result<QByteArray>::failure(QStringLiteral("The file is larger than %1 bytes.").arg(limit));
    if (file.error() != QFileDevice::NoError)
        return Result<QByteArray>::failure(file.errorString());
    return bytes;
}

}  // namespace BoundedFile
