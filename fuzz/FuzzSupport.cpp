/*
 * Points the process's environment into a temporary folder before the Qt application object is
 * created, and hands out one scratch folder per process. Both folders are function-local statics,
 * so they are made on first use, outlive every input and are deleted at normal exit.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace FuzzSupport {

void initialize(int* argc, char*** argv)
{
    static QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, QFile::encodeName(home.path() + '/' + QString::fromLatin1(name)));
    // Log lines go to standard output as well; libFuzzer reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    // QCoreApplication keeps a reference to argc, so the caller's variable must outlive it.
    static QCoreApplication application(*argc, *argv);
}

QString scratchFolder()
{
    static QTemporaryDir folder(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm/pelloquin-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/pelloquin-fuzz-XXXXXX"));
    return folder.path();
}

}  // namespace FuzzSupport
