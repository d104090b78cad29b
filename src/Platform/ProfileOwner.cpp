/*
 * Finds out whether folders belong to another account, and takes from the calling thread the
 * capabilities that would let it write there regardless. otherAccount() asks ownerOf() about the
 * folders in order and stops at the first foreign owner; giving up the powers is a separate step
 * that shares no state with it.
 */
#include "Platform/ProfileOwner.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProfileOwner {
namespace {

constexpr int writingPowers[] = {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_FOWNER, CAP_FSETID};

}  // namespace

qint64 ownerOf(const QString& path)
{
    QByteArray existing = QFile::encodeName(path);
    struct stat status {};
    bool found = ::stat(existing.constData(), &status) == 0;
    while (!found && existing.contains('/')) {
        // A missing path is judged by its nearest existing parent. qMax keeps one character, so
        // "/x" is cut to "/" and not to nothing.
        existing.truncate(qMax(existing.lastIndexOf('/'), 1));
        found = ::stat(existing.constData(), &status) == 0;
    }
    // A sticky folder such as /tmp is shared, so its owner says nothing about the path.
    return found && !(status.st_mode & S_ISVTX) ? qint64(status.st_uid) : -1;
}

qint64 otherAccount(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const qint64 owner = ownerOf(folder);
        if (owner >= 0 && owner != qint64(::geteuid()))
            return owner;
    }
    return -1;
}

bool giveUpWritingOtherAccountsFiles()
{
    // Out of the bounding set first, or a program started later (root's
    // gets every power the bounding set holds) would have them again.
    bool given = true;
    for (const int power : writingPowers) {
        // A power already absent needs no drop; a failed drop is remembered while the rest are
        // still tried.
        if (::prctl(PR_CAPBSET_READ, power, 0, 0, 0) == 1 && ::prctl(PR_CAPBSET_DROP, power, 0, 0, 0) != 0)
            given = false;
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, power, 0, 0);
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct powers[2]{};
    if (::syscall(SYS_capget, &header, powers) != 0)
        return false;
    for (const int power : writingPowers) {
        // Version 3 splits each set into two 32-bit words: CAP_FOWNER, number 3, is mask 8 in word
        // 0.
        const unsigned bit = 1u << (power % 32);
        powers[power / 32].effective &= ~bit;
        powers[power / 32].permitted &= ~bit;
        powers[power / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, powers) == 0 && given;
}

}  // namespace ProfileOwner
