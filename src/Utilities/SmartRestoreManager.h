#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include "Platform/FrontmostApplication.h"

class AppNotifications;
class AppSettings;

// Ties pinned captures to applications: while smart restore is on, a capture
// pinned to applications is shown whenever one of them becomes active and
// hidden whenever another does. The pins live in memory for this run only,
// keyed by the capture's identifier so a restored capture keeps them. Each
// capture decides its own visibility when the manager posts the check.
class SmartRestoreManager : public QObject {
    Q_OBJECT

public:
    static SmartRestoreManager& shared();

    // For tests: a manager over its own activation source, settings and
    // notification centre.
    SmartRestoreManager(FrontmostApplication& frontmost, AppSettings& settings, AppNotifications& notifications);

    // The "SmartRestoreEnabled" preference.
    bool isEnabled() const;
    void setEnabled(bool enabled);

    void pinOverlay(const QUuid& overlayID, const QString& appBundleID);
    void unpinOverlay(const QUuid& overlayID, const QString& appBundleID);
    bool isPinned(const QUuid& overlayID) const;
    QSet<QString> getPinnedApps(const QUuid& overlayID) const;
    void clearPins(const QUuid& overlayID);

    // What a capture pinned to `pins` should do when `activeBundleID` becomes
    // active: true to show, false to hide.
    static bool shouldShow(const QSet<QString>& pins, const QString& activeBundleID) { return pins.contains(activeBundleID); }

private:
    void startMonitoring();
    void appDidActivate(const FrontmostApplication::Application& application);
    void checkVisibilityForAllOverlays(const QString& activeBundleID);
    void updateOverlayVisibility(const QUuid& overlayID);

    FrontmostApplication& frontmost_;
    AppSettings& settings_;
    AppNotifications& notifications_;
    QHash<QUuid, QSet<QString>> pinnedApps_;
    QString lastForeignApplication_;  // the last other application that was active
};
