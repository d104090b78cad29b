#include "Platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

Result<QString> failure(int code)
{
    return Result<QString>::failure(reason(code));
}

// A name in the target's folder that no reader lists ("."-prefixed, its own
// suffix), so a crash between the write and the rename leaves nothing that
// looks like the file.
QByteArray temporaryNameBeside(const QString& path)
{
    const QFileInfo target(path);
    const QString name = QStringLiteral("%1/.%2.%3.tmp")
                             .arg(target.absolutePath(), target.fileName())
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return QFile::encodeName(name);
}

bool writeBytes(int fd, const char* data, qsizetype left, int* code)
{
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *code = errno;
            return false;
        }
        if (written == 0) {  // no progress and no reason: treat as a full disk
            *code = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

bool writeAll(int fd, const QByteArray& bytes, int* code)
{
    return writeBytes(fd, bytes.constData(), bytes.size(), code);
}

QString reason(int code)
{
    char buffer[256];
    // The GNU form: the message may be a static string rather than the buffer.
    return QString::fromLocal8Bit(strerror_r(code, buffer, sizeof buffer));
}

// A rename is lasting only once its folder is on disk too.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

Result<QString> writeBeside(const QString& path, const QByteArray& bytes, Access access, Sync sync)
{
    return writeBesideFrom(path, [&bytes](const Writer& write) { return write(bytes.constData(), bytes.size()); },
                           QString(), access, sync);
}

Result<QString> writeBesideFrom(const QString& path, const std::function<bool(const Writer& write)>& produce,
                                const QString& produceFailure, Access access, Sync sync)
{
    mode_t mode = access == Access::userOnly ? 0600 : 0666;
    bool keepMode = false;
    struct stat existing {};
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
        keepMode = true;
    }

    const QByteArray temporary = temporaryNameBeside(path);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          access == Access::userOnly ? 0600 : 0666);
    if (fd < 0)
        return failure(errno);

    int code = 0;
    bool ok = produce([fd, &code](const char* data, qsizetype size) { return code == 0 && writeBytes(fd, data, size, &code); });
    ok = ok && code == 0;
    if (!ok && code == 0) {
        ::close(fd);
        ::unlink(temporary.constData());
        return Result<QString>::failure(produceFailure);
    }
    if (ok && keepMode && ::fchmod(fd, mode) != 0) {
        code = errno;
        ok = false;
    }
    // Some file systems report a full disk only when the data is synced or
    // the file closed; both are checked.
    if (ok && sync == Sync::beforePlacing && ::fsync(fd) != 0 && errno != EINVAL) {
        code = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok && errno != EINTR) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return failure(code);
    }
    return QFile::decodeName(temporary);
}

Result<QString> write(const QString& path, const QByteArray& bytes, Access access)
{
    const Result<QString> temporary = writeBeside(path, bytes, access);
    if (!temporary)
        return temporary;
    const QByteArray from = QFile::encodeName(*temporary);
    if (std::rename(from.constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        ::unlink(from.constData());
        return failure(code);
    }
    syncFolderOf(path);
    return path;
}

}  // namespace SafeFile
