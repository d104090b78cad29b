#include "Platform/Alert.h"

#include "Platform/MessageBoxAlert.h"

namespace {
Alert* installed = nullptr;
bool raisedUnasked = false;  // on the GUI thread only, as every alert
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

Alert::RaisedUnasked::RaisedUnasked()
    : outer_(raisedUnasked)
{
    raisedUnasked = true;
}

Alert::RaisedUnasked::~RaisedUnasked()
{
    raisedUnasked = outer_;
}

bool Alert::isRaisedUnasked()
{
    return raisedUnasked;
}
