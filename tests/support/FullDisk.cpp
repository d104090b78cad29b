/*
 * Mounts a small tmpfs over a folder, which a test can then fill, empty, or switch between
 * read-only and writable. The constructor keeps the reason for a failure in why_ and reports it as
 * a test failure; the destructor and the two remounting methods act only if mounted_ is set.
 * fill() and empty() work on the same file, .filler.
 */
#include "support/FullDisk.h"

#include "support/OwnMountNamespace.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// where_ takes its value from folder_, so folder_ must be declared before it in the class.
FullDisk::FullDisk(int kilobytes, const QString& folder)
    : where_(folder.isEmpty() ? folder_.path() : folder)
{
    if (!folder_.isValid())
        why_ = QStringLiteral("no temporary folder to mount on");
    else if (!OwnMountNamespace::refused().empty())
        why_ = QStringLiteral("cannot mount a small disk: %1")
                   .arg(QString::fromStdString(OwnMountNamespace::refused()));
    if (why_.isEmpty()) {
        // For 64 kilobytes this reads "size=64k,mode=0700"; the mode lets only the owner in.
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        const QByteArray where = QFile::encodeName(where_);
        if (OwnMountNamespace::withMountRight([&] { return ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()); }) == 0)
            mounted_ = true;
        else
            why_ = QStringLiteral("cannot mount a tmpfs on %1 (%2)").arg(where_, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!mounted_)
        ADD_FAILURE() << "no full disk to test on: " << why_.toStdString();
}

FullDisk::~FullDisk()
{
    if (mounted_) {
        const QByteArray where = QFile::encodeName(where_);
        // Detaching works even while a file on the disk is still open.
        OwnMountNamespace::withMountRight([&] { return ::umount2(where.constData(), MNT_DETACH); });
    }
}

bool FullDisk::fill()
{
    const QByteArray filler = QFile::encodeName(path() + QStringLiteral("/.filler"));
    // O_APPEND makes a second fill() add to the filler already there instead of writing over its
    // start.
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    // A block may be written in part; the loop ends only when a write brings nothing or fails.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last page may have room for less than a block.
    while (::write(fd, "x", 1) > 0) {
    }
    // Read before close(), which may change errno. A write that failed for another reason than
    // lack of space makes the result false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void FullDisk::empty()
{
    ::unlink(QFile::encodeName(path() + QStringLiteral("/.filler")).constData());
}

bool FullDisk::makeReadOnly()
{
    if (!mounted_)
        return false;
    const QByteArray where = QFile::encodeName(where_);
    // A user namespace's mount keeps nosuid and nodev; a remount must ask for them again.
    if (OwnMountNamespace::withMountRight([&] { return ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr); }) == 0)
        return true;
    ADD_FAILURE() << "cannot mount the small disk again read-only: " << std::strerror(errno);
    return false;
}

bool FullDisk::makeWritable()
{
    if (!mounted_)
        return false;
    const QByteArray where = QFile::encodeName(where_);
    // Leaving out MS_RDONLY is what lifts the read-only state that makeReadOnly() set.
    if (OwnMountNamespace::withMountRight([&] { return ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, nullptr); }) == 0)
        return true;
    ADD_FAILURE() << "cannot mount the small disk again read-write: " << std::strerror(errno);
    return false;
}
