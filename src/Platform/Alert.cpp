/*
 * Holds the process-wide choice of alert presenter and text lookup. Without an override, the
 * message-box presenter is built on first use.
 */
#include "Platform/Alert.h"

#include "Platform/MessageBoxAlert.h"

namespace {
Alert* installed = nullptr;

std::function<QString(const QString&)>& textLookup()
{
    static std::function<QString(const QString&)> lookup;
    return lookup;
}
}  // namespace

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
    // Only the pointer is kept: the caller owns `alert` and must keep it alive until it is
    // replaced.
    Alert* previous = installed;
    installed = alert;
    return previous;
}

void Alert::setTextLookup(std::function<QString(const QString&)> lookup)
{
    textLookup() = std::move(lookup);
}

QString Alert::text(const QString& key)
{
    return textLookup() ? textLookup()(key) : key;
}
