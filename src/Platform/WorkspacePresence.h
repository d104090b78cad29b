#pragma once

#include <QHash>
#include <QObject>
#include <QWindow>

#include <optional>

// Whether a top-level window appears on every workspace (virtual desktop) or
// only on the one it is on, and whether taskbars and pagers list it.
class WorkspacePresence {
public:
    virtual ~WorkspacePresence() = default;
    virtual void setOnAllWorkspaces(QWindow* window, bool onAll) = 0;
    // Keeps the window out of taskbars and pagers. Called before each show:
    // a window manager forgets a window's states when it is hidden.
    virtual void keepOffTaskbarAndPager(QWindow* window) = 0;
    // Puts `follower` (a panel that belongs to `leader`) on every workspace
    // when `leader` is on every workspace, else on the current one.
    virtual void followWorkspaces(QWindow* follower, QWindow* leader) = 0;

    // The EWMH one when the platform is xcb; elsewhere one that only remembers.
    static WorkspacePresence& shared();
};

// EWMH: _NET_WM_DESKTOP 0xFFFFFFFF (all desktops) or the current desktop,
// with the sticky state to match, asked of the window manager. A window not
// yet shown gets it when it is shown: Qt writes its own window properties
// while mapping.
class X11WorkspacePresence : public QObject, public WorkspacePresence {
public:
    void setOnAllWorkspaces(QWindow* window, bool onAll) override;
    // _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER: written into
    // the property of a window not yet mapped (Qt adds its own states to what
    // it finds there when it maps), asked of the window manager for one shown.
    void keepOffTaskbarAndPager(QWindow* window) override;
    // Reads where the window manager has put `leader` (or what was asked for
    // it while it was not yet shown).
    void followWorkspaces(QWindow* follower, QWindow* leader) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void request(QWindow* window, bool onAll);
    QHash<QWindow*, bool> pending_;  // windows not yet shown, with their wish
};
