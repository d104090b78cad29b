#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// What every harness does once before the first input: HOME and every XDG
// folder into a temporary folder (the log and any file stay out of the real
// profile), the log's console copy silenced, a core application object.
namespace FuzzSupport {

void initialize(int* argc, char*** argv);

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace FuzzSupport
