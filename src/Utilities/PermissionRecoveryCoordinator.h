#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class Alert;
class PermissionManager;

// Leads the user to grant screen recording when a capture is asked for
// without it: offers the settings, polls the permission every second and
// gives up after a time-out. Reports through exactly one of two callbacks,
// unless a later request replaces the poll or the coordinator goes away.
class PermissionRecoveryCoordinator : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    explicit PermissionRecoveryCoordinator(QObject* parent = nullptr);
    // For tests: another permission manager, alert presenter and poll interval.
    PermissionRecoveryCoordinator(PermissionManager& permissions, Alert* alert,
                                  std::chrono::milliseconds pollInterval, QObject* parent = nullptr);
    ~PermissionRecoveryCoordinator() override;

    void recoverScreenRecordingPermission(double timeout, Callback onRecovered, Callback onFailure);
    void recoverScreenRecordingPermission(Callback onRecovered, Callback onFailure)
    {
        recoverScreenRecordingPermission(60.0, std::move(onRecovered), std::move(onFailure));
    }

    bool isPolling() const { return pollingTimer_ != nullptr; }

private:
    void startPolling(double timeout, Callback onRecovered, Callback onFailure);
    void stopPolling();
    Alert& alert() const;

    PermissionManager& permissions_;
    Alert* alert_;
    std::chrono::milliseconds pollInterval_;
    QPointer<QTimer> pollingTimer_;
    QPointer<QTimer> timeoutWorkItem_;
};
