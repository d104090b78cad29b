#pragma once

#include <QUrl>

#include <functional>

// Hands an address to the desktop's handler for it (the browser, the mail
// program, the viewer of a local page): the program's own support pages,
// download page and support mail. Web pages with a host, local files that
// exist and mailto links are handed on; anything else is refused here,
// whatever asks. Recognised text goes through UrlOpener instead, which is
// stricter.
class WorkspaceOpener {
public:
    virtual ~WorkspaceOpener() = default;

    // The desktop's opener unless a test installed another.
    static WorkspaceOpener& shared();
    // Installs `opener` (nullptr restores the desktop's) and returns the previous one.
    static WorkspaceOpener* setShared(WorkspaceOpener* opener);

    static bool isAllowed(const QUrl& url);

    // Called on the GUI thread, some moments after open() returned true, when
    // the desktop found nothing to open the address with (no web browser).
    using Failure = std::function<void()>;

    // True when the address was allowed and the desktop took it; `failed`
    // hears when it then could not be opened after all.
    bool open(const QUrl& url, Failure failed = {});

protected:
    // Called only with allowed addresses.
    virtual bool openAllowed(const QUrl& url, const Failure& failed) = 0;
};
