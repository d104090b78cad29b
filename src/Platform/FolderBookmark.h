#pragma once

#include "Core/Result.h"

#include <QByteArray>
#include <QString>

// A bookmark of a folder, our stand-in for a security-scoped bookmark: the
// folder's absolute path with its device and inode numbers. It resolves to the
// same path; when the inode or device found there differs (the folder was
// removed and made again, or something else now has its name), the bookmark is
// stale and should be made afresh. There is no sandbox here, so opening access
// to the folder is nothing.
class FolderBookmark {
public:
    struct Resolved {
        QString path;
        bool isStale = false;
    };

    // Fails when the folder cannot be examined (it does not exist, say).
    static Result<QByteArray> create(const QString& folderPath);
    // Fails on bytes that are no bookmark of ours, or when nothing exists at the
    // bookmarked path any more.
    static Result<Resolved> resolve(const QByteArray& bookmark);
};
