/*
 * Caps the processor time of the running process by moving it into a cgroup of its own. The
 * constructor finds a mounted hierarchy with the cpu controller, makes a group there and writes
 * first the quota, then the pid; cgroup v2 is tried before v1. On success it keeps the new folder
 * and the group the process came from, which the destructor needs to undo the move. When neither
 * works, the reasons are joined in why_.
 */
#include "support/ProcessorQuota.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // QFile buffers what it writes, so a value the kernel rejects shows up only at flush().
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

// Where the hierarchy of `type` ("cgroup2"; "cgroup" with the cpu
// controller) is mounted, whole.
QString mountOf(const QByteArray& type)
{
    for (const QByteArray& line : readAll(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0)
            continue;
        const QList<QByteArray> fields = line.left(dash).split(' ');
        const QList<QByteArray> tail = line.mid(dash + 3).split(' ');
        // The number of optional fields before the dash varies, so the type and options are
        // counted from after it. fields[3] is the mount's root inside its filesystem: other than
        // "/", only part of the hierarchy is visible there.
        if (fields.size() < 5 || tail.size() < 3 || tail[0] != type || fields[3] != "/")
            continue;
        if (type == "cgroup" && !tail[2].split(',').contains("cpu"))
            continue;
        return QString::fromLocal8Bit(fields[4]);
    }
    return {};
}

// This process's group in the hierarchy of `type`, as /proc/self/cgroup
// names it.
QString groupIn(const QByteArray& type)
{
    for (const QByteArray& line : readAll(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const bool wanted = type == "cgroup2" ? fields[0] == "0" && fields[1].isEmpty()
                                              : fields[1].split(',').contains("cpu");
        // For "4:cpu,cpuacct:/user" this skips 1 + 11 + 2 characters and gives "/user"; cutting by
        // length keeps a path that contains colons whole.
        if (wanted)
            return QString::fromLocal8Bit(line.mid(fields[0].size() + fields[1].size() + 2));
    }
    return {};
}

}  // namespace

ProcessorQuota::ProcessorQuota(double processors)
{
    const QString name = QStringLiteral("/pelloquin-quota-%1").arg(getpid());
    const QByteArray pid = QByteArray::number(getpid());
    constexpr int period = 100000;
    // 1.5 processors give 150000 microseconds of running time in each period of 100000.
    const QByteArray quota = QByteArray::number(int(processors * period));
    QStringList tried;
    // cgroup v2, where its cpu controller is not held by v1.
    if (const QString mount = mountOf("cgroup2");
        !mount.isEmpty() && readAll(mount + QStringLiteral("/cgroup.controllers")).split(' ').contains("cpu")) {
        // Read before the move, since /proc/self/cgroup names the new group afterwards.
        const QString before = mount + groupIn("cgroup2");
        // The result is not checked: if the controller stays off, writing cpu.max below fails and
        // the folder is removed again.
        write(mount + QStringLiteral("/cgroup.subtree_control"), "+cpu");
        const QString folder = mount + name;
        if (QDir().mkdir(folder)) {
            if (write(folder + QStringLiteral("/cpu.max"), quota + ' ' + QByteArray::number(period))
                && write(folder + QStringLiteral("/cgroup.procs"), pid)) {
                folder_ = folder;
                before_ = before;
                hierarchy_ = QStringLiteral("cgroup v2");
                return;
            }
            QDir().rmdir(folder);
        }
        tried << QStringLiteral("no group with a quota could be made in %1").arg(mount);
    } else {
        tried << QStringLiteral("no cgroup v2 hierarchy with the cpu controller");
    }
    if (const QString mount = mountOf("cgroup"); !mount.isEmpty()) {
        const QString before = mount + groupIn("cgroup");
        const QString folder = mount + name;
        if (QDir().mkdir(folder)) {
            if (write(folder + QStringLiteral("/cpu.cfs_period_us"), QByteArray::number(period))
                && write(folder + QStringLiteral("/cpu.cfs_quota_us"), quota)
                && write(folder + QStringLiteral("/cgroup.procs"), pid)) {
                folder_ = folder;
                before_ = before;
                hierarchy_ = QStringLiteral("cgroup v1");
                return;
            }
            QDir().rmdir(folder);
        }
        tried << QStringLiteral("no group with a quota could be made in %1").arg(mount);
    } else {
        tried << QStringLiteral("no cgroup v1 hierarchy of the cpu controller");
    }
    why_ = tried.join(QStringLiteral("; "));
}

ProcessorQuota::~ProcessorQuota()
{
    if (!made())
        return;
    // A group that still holds a process cannot be removed, so the process goes back first.
    write(before_ + QStringLiteral("/cgroup.procs"), QByteArray::number(getpid()));
    QDir().rmdir(folder_);
}
