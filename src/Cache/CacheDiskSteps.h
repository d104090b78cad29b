#pragma once

#include <QString>

// What the cache's disk work meets at its steps besides the disk itself.
// The program's cache meets nothing (this class as it is); another in its
// place holds a step, as a slow or hung disk would, or makes one fail, as a
// full disk or a crash would. Called on the cache's own threads: a
// replacement must be safe to call from any of them.
class CacheDiskSteps {
public:
    // Where a write stops. killedWhileCompacting: both files are in place,
    // the image not yet compressed, and the process ends there.
    enum class WriteFault { none, imageWrite, metadataWrite, crashAfterImage, metadataRename, killedWhileCompacting };

    virtual ~CacheDiskSteps() = default;

    // On the disk queue, before each capture is written.
    virtual void beforeWrite() {}
    // On the compressing queue, before each image is compressed.
    virtual void beforeCompaction() {}
    // On the read-ahead thread, between decoding an image and keeping it.
    virtual void beforeKeepingReadAhead() {}
    // Where the write that starts now stops.
    virtual WriteFault writeFault() { return WriteFault::none; }
    // Whether deleting the file at `path` fails, as on a read-only or busy
    // file system for a user who is not root.
    virtual bool refusesRemoval(const QString& path)
    {
        Q_UNUSED(path);
        return false;
    }
};
