#pragma once

#include <QString>
#include <QTemporaryDir>

// A tiny tmpfs of its own, mounted for one test and filled to the last byte
// on request, so that writes meet a real "No space left on device" (ENOSPC)
// wherever the kernel reports it. Mounting needs root (or CAP_SYS_ADMIN);
// where it is refused, mounted() is false and why() says so, for a skip.
class FullDisk {
public:
    explicit FullDisk(int kilobytes = 256);
    ~FullDisk();  // unmounts (lazily, so an open file cannot keep it)

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    QString path() const { return folder_.path(); }

    // Fills what is left with one file; true when the disk is then full (a
    // one-byte write fails with ENOSPC).
    bool fill();
    // Frees the space fill() took.
    void empty();

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString why_;
};
