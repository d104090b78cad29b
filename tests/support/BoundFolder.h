#pragma once

#include <QString>
#include <QTemporaryDir>

// A folder seen at a second place: bound (mount --bind) onto a temporary
// folder of its own for one test, in the test program's own mount namespace
// (see OwnMountNamespace), so that every program it starts sees it at both
// places, as a user sees a folder bound into a container or a chroot.
//
// Where it cannot be bound, the constructor records a test failure saying
// why; mounted() is then false.
class BoundFolder {
public:
    explicit BoundFolder(const QString& folder);
    ~BoundFolder();  // unbinds (lazily, so an open file cannot keep it)

    BoundFolder(const BoundFolder&) = delete;
    BoundFolder& operator=(const BoundFolder&) = delete;

    bool mounted() const { return mounted_; }
    // Where the folder is seen the second time.
    QString path() const { return place_.path(); }

private:
    QTemporaryDir place_;
    bool mounted_ = false;
};
