#pragma once

#include <QString>

#include <chrono>
#include <optional>

// File times at the file system's own resolution (nanoseconds on ext4 and
// tmpfs), which QFileInfo rounds to milliseconds.
namespace FileTimes {

// When the file was created, else when it was last modified; none when the
// file cannot be examined. Symbolic links are examined, not followed.
std::optional<std::chrono::nanoseconds> birthOrModificationTime(const QString& path);

}  // namespace FileTimes
