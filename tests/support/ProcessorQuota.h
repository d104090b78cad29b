#pragma once

#include <QString>

// This process moved into a control group of its own whose processor quota
// is `processors` processors' time, for the life of the object, as a
// container or a desktop's resource slice limits a program: a group made
// for it in the machine's cgroup v2 hierarchy where its cpu controller is
// there, else in the cgroup v1 hierarchy of the cpu controller. Needs the
// right to make groups there (root, mostly); where the machine gives none,
// made() is false and why() says why. The process goes back to its group,
// and the group made goes, at the end.
class ProcessorQuota {
public:
    explicit ProcessorQuota(double processors);
    ~ProcessorQuota();
    ProcessorQuota(const ProcessorQuota&) = delete;
    ProcessorQuota& operator=(const ProcessorQuota&) = delete;

    bool made() const { return !folder_.isEmpty(); }
    QString why() const { return why_; }
    // Which hierarchy the group was made in: "cgroup v2" or "cgroup v1".
    QString hierarchy() const { return hierarchy_; }

private:
    QString folder_;
    QString before_;  // the group the process was in
    QString hierarchy_;
    QString why_;
};
