#pragma once

#include <QIcon>
#include <QString>

#include <optional>
#include <vector>

// One application with a window on the desktop. The identifier is the class
// part of its windows' WM_CLASS (what pins a capture to it); name and icon come
// from the matching .desktop file, else the name is the class itself.
struct RunningApplication {
    std::optional<QString> localizedName;
    std::optional<QString> bundleIdentifier;
    QIcon icon;
    // An ordinary application with normal top-level windows (not a dock,
    // panel, tray or other helper window).
    bool isRegular = true;
};

// The running applications of the desktop, as a snapshot taken at each call.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    static RunningApplications& shared();  // the X11 implementation

    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The identifier our own windows carry; never listed as another application.
    virtual std::optional<QString> ownBundleIdentifier() const = 0;
};
