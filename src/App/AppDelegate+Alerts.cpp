#include "App/AppDelegate.h"

#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Platform/Alert.h"
#include "Platform/PreferencesStore.h"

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

// Without this the first-run windows come back at every start and no choice
// sticks, and nothing says why.
void AppDelegate::reportUnreadablePreferences(const PreferencesStore& store)
{
    const std::optional<QString> reason = store.unreadableReason();
    if (!reason)
        return;
    const QString path = store.filePath();
    showAlertInTurn([path, reason = *reason] {
        LanguageManager& texts = LanguageManager::shared();
        Alert::Request request;
        request.style = Alert::Style::Warning;
        request.messageText = texts.string("alert_preferences_unreadable_title");
        request.informativeText = texts.string("alert_preferences_unreadable_msg").arg(BidiText::leftToRight(path), reason);
        request.buttons = {texts.string("ok")};
        Alert::shared().run(request);
    });
}

void AppDelegate::reportStickyNoteSaveFailure(const QString& reason)
{
    if (reason.isEmpty()) {
        noteSaveFailureTold_ = false;  // written again: a later failure is news
        return;
    }
    if (noteSaveFailureTold_ || terminating_)
        return;
    noteSaveFailureTold_ = true;
    showAlertInTurn([reason] {
        LanguageManager& texts = LanguageManager::shared();
        Alert::Request request;
        request.style = Alert::Style::Warning;
        request.messageText = texts.string("alert_note_save_failed_title");
        request.informativeText = texts.string("alert_note_save_failed_msg").arg(reason);
        request.buttons = {texts.string("ok")};
        Alert::shared().run(request);
    });
}
