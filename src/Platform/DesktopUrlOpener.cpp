/*
 * Hands an allowed link to QDesktopServices and returns its success flag.
 */
#include "Platform/DesktopUrlOpener.h"

#include <QDesktopServices>

bool DesktopUrlOpener::openAllowed(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
