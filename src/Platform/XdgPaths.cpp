#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace XdgPaths {
namespace {

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    return value.isEmpty() ? QDir::homePath() : value;
}

// The spec of the variables says a relative path is invalid and must be ignored.
QString fromEnvironment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || QDir::isRelativePath(value))
        return fallback;
    return QDir::cleanPath(value);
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
    const QString fallback = QDir::tempPath() + QStringLiteral("/pelloquin-runtime-%1").arg(::getuid());
    ensureUserOnlyDir(fallback);
    return fallback;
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

}  // namespace XdgPaths
