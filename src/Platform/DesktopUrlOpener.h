#pragma once

#include "Platform/UrlOpener.h"

// Opens allowed links through the desktop's URL handlers (xdg-open).
class DesktopUrlOpener : public UrlOpener {
protected:
    bool openAllowed(const QUrl& url) override;
};
