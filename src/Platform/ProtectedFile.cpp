/*
 * Walks from the file up to the root folder, examining each entry itself, and stops at the first
 * that fails a check. For /etc/app.conf that means the file, /etc and /.
 */
#include "Platform/ProtectedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

unsigned ProtectedFile::ownerOf(const QString& path)
{
    struct stat status {};
    // Not 0, so a failed lookup cannot pass for root.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return unsigned(-1);
    return status.st_uid;
}

ProtectedFile::ProtectedFile(OwnerLookup ownerOf)
    : ownerOf_(std::move(ownerOf))
{
}

std::optional<QString> ProtectedFile::whyNotProtected(const QString& path) const
{
    // An absolute path without ".." makes each step to the parent lead towards /, where the loop
    // ends.
    QString entry = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (true) {
        struct stat status {};
        if (::lstat(QFile::encodeName(entry).constData(), &status) != 0)
            return entry + QStringLiteral(" cannot be examined");
        if (ownerOf_(entry) != 0)
            return entry + QStringLiteral(" is not owned by root");
        // A link's own bits mean nothing; who may replace it is its folder's business.
        const bool writableByOthers = !S_ISLNK(status.st_mode) && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        // A folder with mode 1777 passes, one with 0775 does not.
        const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
        if (writableByOthers && !sticky)
            return entry + QStringLiteral(" can be written by other accounts");
        if (entry == QLatin1String("/"))
            return std::nullopt;
        entry = QFileInfo(entry).path();
    }
}
