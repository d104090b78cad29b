#include "Platform/Alert.h"

#include "Platform/MessageBoxAlert.h"

namespace {
Alert* installed = nullptr;
}

Alert::~Alert() = default;

Alert& Alert::shared()
{
    if (installed)
        return *installed;
    static MessageBoxAlert real;
    return real;
}

Alert* Alert::setShared(Alert* alert)
{
    Alert* previous = installed;
    installed = alert;
    return previous;
}
