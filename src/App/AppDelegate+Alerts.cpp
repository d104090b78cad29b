#include "App/AppDelegate.h"

#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/Alert.h"
#include "Platform/DesktopNotifications.h"
#include "Platform/PreferencesStore.h"
#include "UI/StickyNoteManager.h"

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

// Every open note shows the failure in a strip of its own, which leaves the
// keyboard with the note being typed in. Only a failure that no note on
// screen can show (the last note was closed while the disk was full, say)
// goes to the desktop's notifications, which take no keys either.
void AppDelegate::reportStickyNoteSaveFailure(const QString& reason)
{
    if (reason.isEmpty()) {
        noteSaveFailureTold_ = false;  // written again: a later failure is news
        return;
    }
    if (noteSaveFailureTold_ || terminating_)
        return;
    noteSaveFailureTold_ = true;
    // Looked at once the change that failed has run its course: a note that
    // is closing is still on screen while its closing is written.
    QTimer::singleShot(0, this, [this] {
        StickyNoteManager& notes = StickyNoteManager::shared();
        const std::optional<QString> unsaved = notes.unsavedReason();
        if (!unsaved || terminating_ || notes.hasVisibleNotes())
            return;
        LanguageManager& texts = LanguageManager::shared();
        DesktopNotifications::shared().post(texts.string("alert_note_save_failed_title"),
                                            texts.string("note_not_saved_notification_msg").arg(*unsaved));
    });
}

// Once for a run of failed auto-saves (a full folder fails every capture
// alike); a copy written again makes the next failure news.
void AppDelegate::reportAutoSaveResult(const QString& folder, const std::optional<QString>& failure)
{
    if (!failure) {
        autoSaveFailureTold_ = false;
        return;
    }
    if (autoSaveFailureTold_ || terminating_)
        return;
    autoSaveFailureTold_ = true;
    LanguageManager& texts = LanguageManager::shared();
    if (!DesktopNotifications::shared().post(texts.string("autosave_failed_title"),
                                             texts.string("autosave_failed_msg").arg(folder, *failure)))
        Logger::shared().warning(QStringLiteral("No notification service took the word that an auto-save failed"));
}
