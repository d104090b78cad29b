#pragma once

// While it lives, the calling thread checks file permissions as an ordinary
// user would, also when the tests run as root: it drops the capabilities
// that let root read and write any file (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) from its effective set, and takes them back at the
// end. Capabilities belong to each thread, so other threads keep theirs.
class OrdinaryFileAccess {
public:
    OrdinaryFileAccess();
    ~OrdinaryFileAccess();

    OrdinaryFileAccess(const OrdinaryFileAccess&) = delete;
    OrdinaryFileAccess& operator=(const OrdinaryFileAccess&) = delete;

    // False when the capabilities could not be dropped (then a file with no
    // read permission may still be readable here).
    bool active() const { return active_; }

private:
    bool dropped_ = false;
    bool active_ = false;
};
