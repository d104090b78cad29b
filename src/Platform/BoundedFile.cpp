#include "Platform/BoundedFile.h"

#include <QFile>
#include <QFileInfo>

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
    // The size may change between the look and the read: read no more than allowed.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return Result<QByteArray>::failure(QStringLiteral("The file is larger than %1 bytes.").arg(limit));
    if (file.error() != QFileDevice::NoError)
        return Result<QByteArray>::failure(file.errorString());
    return bytes;
}

}  // namespace BoundedFile
