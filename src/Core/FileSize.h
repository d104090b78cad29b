#pragma once

#include <QString>
#include <QtGlobal>

namespace FileSize {

// The bytes of every file below `path`, hidden ones included, without
// following links; 0 for a missing folder. Unreadable items add nothing.
qint64 sizeOfDirectory(const QString& path);

}  // namespace FileSize
