/*
 * Turns a page name into an absolute path by probing the disk on every call, with roots derived
 * from the program's own folder rather than the working directory.
 */
#include "Utilities/SupportPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace SupportPages {

QStringList defaultRoots()
{
    const QString program = QCoreApplication::applicationDirPath();
    // cleanPath folds the ".." textually: a program in /usr/bin searches below /usr/share.
    return {program, QDir::cleanPath(program + QStringLiteral("/../share/pelloquin"))};
}

std::optional<QString> locate(const QString& name, const QStringList& roots)
{
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return std::nullopt;
    for (const QString& root : roots) {
        for (const QString& path : {root + u'/' + name, root + QStringLiteral("/Support/") + name}) {
            const QFileInfo file(path);
            if (file.isFile() && file.isReadable())
                return file.absoluteFilePath();
        }
    }
    return std::nullopt;
}

}  // namespace SupportPages
