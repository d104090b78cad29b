#pragma once

#include <QHash>
#include <QObject>
#include <QWindow>

#include <optional>

// Whether a top-level window appears on every workspace (virtual desktop) or
// only on the one it is on.
class WorkspacePresence {
public:
    virtual ~WorkspacePresence() = default;
    virtual void setOnAllWorkspaces(QWindow* window, bool onAll) = 0;

    // The EWMH one when the platform is xcb; elsewhere one that only remembers.
    static WorkspacePresence& shared();
};

// Remembers every call, for tests.
class FakeWorkspacePresence : public WorkspacePresence {
public:
    void setOnAllWorkspaces(QWindow* window, bool onAll) override
    {
        ++calls_;
        states_.insert(window, onAll);
    }
    std::optional<bool> isOnAllWorkspaces(const QWindow* window) const
    {
        return states_.contains(window) ? std::optional<bool>(states_.value(window)) : std::nullopt;
    }
    int callCount() const { return calls_; }

private:
    QHash<const QWindow*, bool> states_;
    int calls_ = 0;
};

// EWMH: _NET_WM_DESKTOP 0xFFFFFFFF (all desktops) or the current desktop,
// with the sticky state to match, asked of the window manager. A window not
// yet shown gets it when it is shown: Qt writes its own window properties
// while mapping.
class X11WorkspacePresence : public QObject, public WorkspacePresence {
public:
    void setOnAllWorkspaces(QWindow* window, bool onAll) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void request(QWindow* window, bool onAll);
    QHash<QWindow*, bool> pending_;  // windows not yet shown, with their wish
};
