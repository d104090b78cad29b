#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every harness does once before the first input: HOME and every XDG
// folder into a temporary folder (the log and any file stay out of the real
// profile), the log's console copy silenced, a core application object.
namespace FuzzSupport {

void initialize(int* argc, char*** argv);

// A folder of the harness's own for files it writes per input, in memory
// (/dev/shm) where the system has it: a file per input at disk speed keeps a
// harness to a few hundred inputs a second.
QString scratchFolder();

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace FuzzSupport
