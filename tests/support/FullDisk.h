#pragma once

#include <QString>
#include <QTemporaryDir>

// A tiny tmpfs of its own, mounted for one test and filled to the last byte
// on request, so that writes meet a real "No space left on device" (ENOSPC)
// wherever the kernel reports it.
//
// A test program that uses it mounts in a mount namespace of its own (see
// OwnMountNamespace), so that every program it starts sees the same disk.
//
// Where no disk can be had, the constructor records a test failure saying
// why (the machine refuses user namespaces, say); mounted() is then false.
class FullDisk {
public:
    // Mounted on a temporary folder of its own, or over `folder` (which must
    // exist; what it holds is hidden until the disk goes).
    explicit FullDisk(int kilobytes = 256, const QString& folder = QString());
    ~FullDisk();  // unmounts (lazily, so an open file cannot keep it)

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    QString path() const { return where_; }

    // Fills what is left with one file; true when the disk is then full (a
    // one-byte write fails with ENOSPC).
    bool fill();
    // Frees the space fill() took.
    void empty();
    // Mounts the disk again read-only, as a disk that went read-only under
    // the files on it; true when it did.
    bool makeReadOnly();
    // Mounts it again read-write, as a disk mended under a running program.
    bool makeWritable();

private:
    QTemporaryDir folder_;
    QString where_;
    bool mounted_ = false;
    QString why_;
};
