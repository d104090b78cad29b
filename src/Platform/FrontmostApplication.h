#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The application whose window is active on the desktop, named by an
// identifier that stays the same for all of its windows (on X11 the class part
// of WM_CLASS). Reports every change of the active application.
class FrontmostApplication : public QObject {
    Q_OBJECT

public:
    struct Application {
        QString identifier;
        // One of our own windows is active (a capture, a menu, a dialog).
        bool isOwnApplication = false;
        bool operator==(const Application&) const = default;
    };

    explicit FrontmostApplication(QObject* parent = nullptr) : QObject(parent) {}

    // The application active now; absent when no window is active or the
    // active window names no application.
    virtual std::optional<Application> frontmostApplication() const = 0;

    // The desktop's source on X11; elsewhere one that never reports anything.
    static FrontmostApplication& shared();

signals:
    // Another application became active (not sent again while windows of the
    // same application take turns).
    void applicationActivated(const FrontmostApplication::Application& application);
};

