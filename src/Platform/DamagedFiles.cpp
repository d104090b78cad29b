#include "Platform/DamagedFiles.h"

#include "Core/Logger.h"
#include "Platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Renames without ever replacing what is at `to`: EEXIST when something is.
int renameKeepingTarget(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that kind of rename: a second name, then the first goes.
    if (::link(from.constData(), to.constData()) == 0)
        return ::unlink(from.constData()) == 0 ? 0 : errno;
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor hard links (FAT): the best left is to look first.
    if (QFileInfo::exists(QFile::decodeName(to)))
        return EEXIST;
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

}  // namespace

DamagedFiles& DamagedFiles::shared()
{
    static DamagedFiles* files = new DamagedFiles();  // lives until exit
    return *files;
}

QString DamagedFiles::asideName(const QString& path, const QDateTime& now)
{
    return path + QStringLiteral(".damaged-") + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'Z';
}

Result<QString> DamagedFiles::moveAside(const QString& path)
{
    const QString stamped = asideName(path, QDateTime::currentDateTimeUtc());
    const QByteArray from = QFile::encodeName(path);
    for (int count = 1; count < 1000; ++count) {
        const QString aside = count == 1 ? stamped : stamped + QStringLiteral("-%1").arg(count);
        const int error = renameKeepingTarget(from, QFile::encodeName(aside));
        if (error == 0)
            return aside;
        if (error != EEXIST)
            return Result<QString>::failure(SafeFile::reason(error));
    }
    return Result<QString>::failure(QStringLiteral("too many damaged copies of it in one second"));
}

Result<QString> DamagedFiles::setAside(const QString& path, Kind kind)
{
    Result<QString> moved = moveAside(path);
    if (!moved) {
        Logger::shared().error(QStringLiteral("Could not set the damaged file ") + path + QStringLiteral(" aside: ") + moved.error());
        return moved;
    }
    Logger::shared().warning(QStringLiteral("Set the damaged file ") + path + QStringLiteral(" aside as ") + *moved);
    {
        std::scoped_lock lock(mutex_);
        notices_.append(Notice{kind, path, *moved});
    }
    Q_EMIT noticeAdded();
    return moved;
}

QList<DamagedFiles::Notice> DamagedFiles::takeNotices()
{
    std::scoped_lock lock(mutex_);
    return std::exchange(notices_, {});
}
