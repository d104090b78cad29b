#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace XdgPaths {
namespace {

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    return value.isEmpty() ? QDir::homePath() : value;
}

// `path` without empty or "." parts. A ".." stays for the kernel, which
// takes it from wherever a symlink before it leads, as every other program
// reaching the folder does: taken back in the text, it would name another
// folder.
QString withoutEmptyParts(const QString& path)
{
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    const QString joined = parts.join(u'/');
    return path.startsWith(u'/') ? u'/' + joined : joined;
}

// The spec of the variables says a relative path is invalid and must be ignored.
QString fromEnvironment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || QDir::isRelativePath(value))
        return fallback;
    return withoutEmptyParts(value);
}

}  // namespace

QString configHome() { return fromEnvironment("XDG_CONFIG_HOME", home() + "/.config"); }
QString dataHome() { return fromEnvironment("XDG_DATA_HOME", home() + "/.local/share"); }
QString stateHome() { return fromEnvironment("XDG_STATE_HOME", home() + "/.local/state"); }
QString cacheHome() { return fromEnvironment("XDG_CACHE_HOME", home() + "/.cache"); }

QString runtimeDir()
{
    const QString value = fromEnvironment("XDG_RUNTIME_DIR", QString());
    if (!value.isEmpty())
        return value;
    // The temporary folder is shared by every user: a folder of that name may
    // have been made by someone else, or left open, to catch our socket.
    const QString fallback = QDir::tempPath() + QStringLiteral("/pelloquin-runtime-%1").arg(::getuid());
    if (makeOrCheckPrivateDir(fallback))
        return fallback;
    const QString own = cacheHome() + QStringLiteral("/pelloquin-runtime");
    ensureUserOnlyDir(own);
    return own;
}

bool isPrivateDir(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 07777) == 0700;
}

bool makeOrCheckPrivateDir(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
        ::chmod(name.constData(), 0700);  // whatever the umask left
    return isPrivateDir(path);
}

QStringList configDirs()
{
    QStringList dirs;
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(':', Qt::SkipEmptyParts))
        if (!QDir::isRelativePath(dir))
            dirs << QDir::cleanPath(dir);
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

QString preferencesDir() { return configHome() + "/MorrowFell/Pelloquin"; }
QString logsDir() { return stateHome() + "/MorrowFell/Pelloquin/Logs"; }
QString appDataDir() { return dataHome() + "/Pelloquin"; }

bool ensureUserOnlyDir(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(path).isDir();
}

bool ensurePrivateDir(const QString& path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // Checked on what was opened, so a link swapped in between cannot pass.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
    if (ok && (status.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

QString privateRuntimeDir()
{
    const QString runtime = fromEnvironment("XDG_RUNTIME_DIR", QString());
    const QString folder = runtime.isEmpty() ? QDir::tempPath() + QStringLiteral("/pelloquin-%1").arg(::getuid())
                                             : runtime + QStringLiteral("/pelloquin");
    return ensurePrivateDir(folder) ? folder : QString();
}

}  // namespace XdgPaths
