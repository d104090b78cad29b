#include "Platform/WorkspaceOpener.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace {

// xdg-open, through Qt; true once the desktop has started the handler.
class DesktopWorkspaceOpener : public WorkspaceOpener {
protected:
    bool openAllowed(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

WorkspaceOpener* installed = nullptr;

}  // namespace

WorkspaceOpener& WorkspaceOpener::shared()
{
    static DesktopWorkspaceOpener desktop;
    return installed ? *installed : desktop;
}

WorkspaceOpener* WorkspaceOpener::setShared(WorkspaceOpener* opener)
{
    return std::exchange(installed, opener);
}

bool WorkspaceOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"file")
        return url.host().isEmpty() && QFileInfo(url.toLocalFile()).isFile();
    if (scheme == u"mailto")
        return url.host().isEmpty() && !url.path().isEmpty();
    return false;
}

bool WorkspaceOpener::open(const QUrl& url)
{
    return isAllowed(url) && openAllowed(url);
}
