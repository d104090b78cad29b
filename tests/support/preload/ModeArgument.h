#pragma once

#include <cstdarg>
#include <fcntl.h>
#include <sys/types.h>

// Declares `mode`: the mode a call of the open family carries after its
// `flags` where they say it carries one (O_CREAT, O_TMPFILE), else 0. For the
// stand-ins of these variadic calls, inside them.
#define PELLOQUIN_MODE_ARGUMENT(flags, mode)                                  \
    mode_t mode = 0;                                                          \
    if (((flags) & O_CREAT) || ((flags) & O_TMPFILE) == O_TMPFILE) {          \
        va_list modeArguments;                                                \
        va_start(modeArguments, flags);                                       \
        mode = mode_t(va_arg(modeArguments, int));                            \
        va_end(modeArguments);                                                \
    }
