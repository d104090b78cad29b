/*
 * Keeps what was asked for each window in tables keyed by its pointer, without touching the window
 * itself. callCount() counts setOnAllWorkspaces(), also when followWorkspaces() calls it, but not
 * keepOffTaskbarAndPager().
 */
#pragma once

#include "Platform/WorkspacePresence.h"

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
        // A window never set gives nullopt, which differs from one set to false.
        return states_.contains(window) ? std::optional<bool>(states_.value(window)) : std::nullopt;
    }
    int callCount() const { return calls_; }
    void keepOffTaskbarAndPager(QWindow* window) override { unlisted_.insert(window, true); }
    bool isKeptOffTaskbarAndPager(const QWindow* window) const { return unlisted_.value(window); }
    void followWorkspaces(QWindow* follower, QWindow* leader) override
    {
        // Copies the leader's state once, false if it has none; later changes to the leader are
        // not passed on.
        setOnAllWorkspaces(follower, states_.value(leader, false));
    }

private:
    QHash<const QWindow*, bool> states_;
    QHash<const QWindow*, bool> unlisted_;
    int calls_ = 0;
};
