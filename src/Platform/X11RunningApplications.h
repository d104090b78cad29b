#pragma once

#include "Platform/RunningApplications.h"

#include <QStringList>

// The desktop's client list (_NET_CLIENT_LIST) read over xcb.
class X11RunningApplications final : public RunningApplications {
public:
    // `applicationDirs` are searched for .desktop files; empty means the XDG
    // data folders' "applications" subfolders.
    explicit X11RunningApplications(QStringList applicationDirs = {});

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<QString> ownBundleIdentifier() const override;

    struct DesktopEntry {
        QString name;
        QString icon;
    };
    // The .desktop entry for a window class: StartupWMClass first, then the
    // file's base name, both compared without case.
    std::optional<DesktopEntry> desktopEntryFor(const QString& windowClass) const;

private:
    QStringList applicationDirs_;
};
