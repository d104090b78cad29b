/*
 * Turns a folder into a compact JSON record of its path, device and inode, and checks such a
 * record against what the path holds now. Both directions go through examine(), whose stat call
 * follows symbolic links, so a link is recorded by its target's numbers. The two must agree on the
 * keys and on numbers kept as decimal text.
 */
#include "Platform/FolderBookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kindValue[] = "pelloquin.folder-bookmark";

Result<struct stat> examine(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Result<struct stat>::failure(
            QStringLiteral("The folder “%1” cannot be examined: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return info;
}

}  // namespace

Result<QByteArray> FolderBookmark::create(const QString& folderPath)
{
    // Made absolute so that resolving does not depend on the working directory of that moment.
    const QString path = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    const auto info = examine(path);
    if (!info)
        return info.forward<QByteArray>();
    if (!S_ISDIR(info->st_mode))
        return Result<QByteArray>::failure(QStringLiteral("“%1” is not a folder.").arg(path));
    const QJsonObject bookmark{
        {"kind", kindValue},
        {"path", path},
        // As text: device and inode numbers can exceed what a JSON double holds.
        {"device", QString::number(quint64(info->st_dev))},
        {"inode", QString::number(quint64(info->st_ino))},
    };
    return QJsonDocument(bookmark).toJson(QJsonDocument::Compact);
}

Result<FolderBookmark::Resolved> FolderBookmark::resolve(const QByteArray& bookmark)
{
    // Bytes that do not parse give an empty object, which then fails the check below as missing
    // keys do.
    const QJsonObject object = QJsonDocument::fromJson(bookmark).object();
    const QString path = object.value("path").toString();
    bool deviceOk = false, inodeOk = false;
    const quint64 device = object.value("device").toString().toULongLong(&deviceOk);
    const quint64 inode = object.value("inode").toString().toULongLong(&inodeOk);
    if (object.value("kind").toString() != QLatin1String(kindValue) || path.isEmpty() || !deviceOk || !inodeOk)
        return Result<Resolved>::failure(QStringLiteral("The bookmark data is damaged or of another kind."));
    const auto info = examine(path);
    if (!info)
        return info.forward<Resolved>();
    // Either number differing is enough: an inode number is unique only within its device.
    return Resolved{path, quint64(info->st_dev) != device || quint64(info->st_ino) != inode};
}
