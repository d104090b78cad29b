#include "Core/FileSize.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace FileSize {

qint64 sizeOfDirectory(const QString& path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = it.next();
        // lstat: a link counts as itself, not as what it points to.
        struct stat info {};
        if (::lstat(QFile::encodeName(item).constData(), &info) == 0 && S_ISREG(info.st_mode))
            total += info.st_size;
    }
    return total;
}

}  // namespace FileSize
