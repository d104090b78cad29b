#include "App/AppDelegate.h"

#include <QTimer>

// An alert runs its own event loop while it waits for an answer; a second
// alert started from that loop (a timer queued at start, say) would open over
// the first. Queued alerts wait for the one on screen to be answered.
void AppDelegate::showAlertInTurn(std::function<void()> alert)
{
    alertsInTurn_.append(std::move(alert));
    if (!alertInTurnShowing_)
        QTimer::singleShot(0, this, &AppDelegate::showNextAlertInTurn);
}

void AppDelegate::showNextAlertInTurn()
{
    if (alertInTurnShowing_ || alertsInTurn_.isEmpty())
        return;
    alertInTurnShowing_ = true;
    const std::function<void()> alert = alertsInTurn_.takeFirst();
    alert();
    alertInTurnShowing_ = false;
    if (!alertsInTurn_.isEmpty())
        QTimer::singleShot(0, this, &AppDelegate::showNextAlertInTurn);
}
