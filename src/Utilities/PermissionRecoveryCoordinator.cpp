/*
 * Waits for screen recording permission with two timers owned by the coordinator: a repeating poll
 * and a single-shot expiry. A permission already held is reported synchronously, without an alert
 * or timer; otherwise the user's answer decides between failing at once and opening the settings.
 * Whichever timer settles the request first calls stopPolling() before it reports, so the other
 * cannot report as well. There is one pair of timers, hence at most one request being polled.
 */
#include "Utilities/PermissionRecoveryCoordinator.h"

#include "Core/LanguageManager.h"
#include "Platform/Alert.h"
#include "Utilities/PermissionManager.h"

#include <cmath>

PermissionRecoveryCoordinator::PermissionRecoveryCoordinator(QObject* parent)
    : PermissionRecoveryCoordinator(PermissionManager::shared(), nullptr, std::chrono::seconds(1), parent)
{
}

PermissionRecoveryCoordinator::PermissionRecoveryCoordinator(PermissionManager& permissions, Alert* alert,
                                                             std::chrono::milliseconds pollInterval,
                                                             QObject* parent)
    : QObject(parent)
    , permissions_(permissions)
    , alert_(alert)
    , pollInterval_(pollInterval)
{
}

PermissionRecoveryCoordinator::~PermissionRecoveryCoordinator()
{
    stopPolling();
}

Alert& PermissionRecoveryCoordinator::alert() const
{
    return alert_ ? *alert_ : Alert::shared();
}

void PermissionRecoveryCoordinator::recoverScreenRecordingPermission(double timeout, Callback onRecovered,
                                                                     Callback onFailure)
{
    if (permissions_.hasScreenRecordingPermission()) {
        onRecovered();
        return;
    }

    const LanguageManager& language = LanguageManager::shared();
    const int answer = alert().run({
        Alert::Style::Warning,
        language.string(QStringLiteral("permission_screen_title")),
        language.string(QStringLiteral("alert_permission_required_msg")),
        {language.string(QStringLiteral("btn_open_settings")), language.string(QStringLiteral("btn_cancel"))},
    });
    // Answer 0 is the first button, the one that opens the settings; any other answer counts as a
    // refusal.
    if (answer != 0) {
        onFailure();
        return;
    }
    permissions_.openScreenRecordingSettings();
    startPolling(timeout, std::move(onRecovered), std::move(onFailure));
}

void PermissionRecoveryCoordinator::startPolling(double timeout, Callback onRecovered, Callback onFailure)
{
    // Drops the timers of an earlier request, and with them its callbacks: neither of those will
    // run.
    stopPolling();

    auto* poll = new QTimer(this);
    poll->setInterval(pollInterval_);
    connect(poll, &QTimer::timeout, this, [this, onRecovered] {
        if (!permissions_.hasScreenRecordingPermission())
            return;
        // Stopping comes before the callback, which may itself start a new request; stopping
        // afterwards would kill that request's timers.
        stopPolling();
        onRecovered();
    });
    poll->start();
    pollingTimer_ = poll;

    auto* expiry = new QTimer(this);
    expiry->setSingleShot(true);
    // Seconds become whole milliseconds, so 1.5 gives 1500. A negative timeout counts as 0 and
    // expires as soon as the event loop runs.
    expiry->setInterval(std::chrono::milliseconds(qint64(std::llround(std::max(0.0, timeout) * 1000.0))));
    connect(expiry, &QTimer::timeout, this, [this, timeout, onRecovered, onFailure] {
        stopPolling();
        // A permission granted after the last tick still counts: the capture
        // the user asked for resumes instead of vanishing without a word.
        if (permissions_.hasScreenRecordingPermission()) {
            onRecovered();
            return;
        }
        const LanguageManager& language = LanguageManager::shared();
        // The message counts whole seconds, cutting the fraction: 2.9 is shown as 2.
        alert().run({
            Alert::Style::Informational,
            language.string(QStringLiteral("alert_permission_not_granted_title")),
            language.counted(QStringLiteral("alert_permission_not_granted_msg"), qint64(std::trunc(timeout))),
            {language.string(QStringLiteral("ok"))},
        });
        onFailure();
    });
    expiry->start();
    timeoutWorkItem_ = expiry;
}

void PermissionRecoveryCoordinator::stopPolling()
{
    // This often runs inside the timeout handler of one of these timers, so deletion is deferred:
    // deleting at once would destroy the lambda still executing. The pointers are cleared
    // immediately because isPolling() reads them.
    if (pollingTimer_) {
        pollingTimer_->stop();
        pollingTimer_->deleteLater();
        pollingTimer_ = nullptr;
    }
    if (timeoutWorkItem_) {
        timeoutWorkItem_->stop();
        timeoutWorkItem_->deleteLater();
        timeoutWorkItem_ = nullptr;
    }
}
