// Links from outside, as the running program gets them from a later start.
// Whatever the text, a link is refused or runs exactly one command, and a
// delayed capture's seconds are always 0 to 60.
#include "FuzzSupport.h"

#include "App/DeepLinkRouter.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString link = QString::fromUtf8(FuzzSupport::bytes(data, size));
    DeepLinkRouter router;
    int commands = 0;
    double delay = -1;
    DeepLinkContext context{
        [&] { ++commands; },
        [&](double seconds) {
            ++commands;
            delay = seconds;
        },
        [&] { ++commands; },
        [&] { ++commands; },
    };
    const bool handled = router.handle(link, context);
    if (handled != (commands == 1) || commands > 1)
        std::abort();
    if (delay != -1 && !(delay >= 0 && delay <= 60))
        std::abort();
    return 0;
}
