/*
 * Asks statx for a file's birth and modification times in one call and returns the preferred one
 * as a single count of nanoseconds.
 */
#include "Platform/FileTimes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace FileTimes {

std::optional<std::chrono::nanoseconds> birthOrModificationTime(const QString& path)
{
    struct statx info {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
              STATX_BTIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    // stx_mask tells which times were really filled in, as not every file system records a birth
    // time.
    const struct statx_timestamp& time = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    if (!(info.stx_mask & (STATX_BTIME | STATX_MTIME)))
        return std::nullopt;
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

}  // namespace FileTimes
