#pragma once

#include "Core/Result.h"
#include "Platform/SafeFile.h"

#include <QImage>
#include <QIODevice>
#include <QString>

#include <functional>

// The cache's disk, one operation at a time: a file written beside its
// place, moved into place or removed, an image compressed or read back. The
// program's cache works through this class as it is, each operation doing
// the real work; a test puts one of its own in its place (a disk that fails,
// holds or slows a step). Called on the cache's own threads: an
// implementation must be safe to call from any of them.
class CacheDisk {
public:
    virtual ~CacheDisk() = default;

    // Makes the user-only folder `path` where it is missing (it may have
    // been removed while the program ran); true once it is there.
    virtual bool makeFolder(const QString& path);
    // A new user-only file beside `target`, made of what `produce` hands to
    // the writer it is given (see SafeFile::writeBesideFrom): its name, or
    // why it could not be written.
    using Produce = std::function<bool(const SafeFile::Writer& write)>;
    virtual Result<QString> writeBeside(const QString& target, const Produce& produce, const QString& produceFailure,
                                        SafeFile::Sync sync);
    // Puts `file` in place as `target` in one step, over what was there.
    virtual bool moveIntoPlace(const QString& file, const QString& target);
    virtual bool remove(const QString& path);
    // Compresses `image` into a PNG, handed to `out` as it is made.
    virtual bool compress(const QImage& image, QIODevice& out);
    // The image in the file at `path`, decoded as it is stored.
    virtual Result<QImage> read(const QString& path);
};
