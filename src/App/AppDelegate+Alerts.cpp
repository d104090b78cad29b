#include "App/AppDelegate.h"

#include "App/UserNotices.h"
#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/Alert.h"
#include "Platform/PreferencesStore.h"
#include "UI/StickyNoteManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

// The text field of ours that has the keyboard now (a note, a capture's
// text, a field of the settings), if any.
QWidget* fieldBeingTypedIn()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isActiveWindow())
        return nullptr;
    if (const auto* edit = qobject_cast<QTextEdit*>(focus))
        return edit->isReadOnly() ? nullptr : focus;
    if (const auto* edit = qobject_cast<QPlainTextEdit*>(focus))
        return edit->isReadOnly() ? nullptr : focus;
    if (const auto* edit = qobject_cast<QLineEdit*>(focus))
        return edit->isReadOnly() ? nullptr : focus;
    return nullptr;
}

}  // namespace

// An alert runs its own event loop while it waits for an answer; a second
// alert started from that loop (a timer queued at start, say) would open over
// the first. Queued alerts wait for the one on screen to be answered.
void AppDelegate::showAlertInTurn(const QString& cause, std::function<void()> alert)
{
    // The same news twice in a row says nothing new: three clicks on a link
    // the desktop cannot open are one alert.
    if (cause == alertInTurnShowing_
        || std::any_of(alertsInTurn_.cbegin(), alertsInTurn_.cend(), [&](const AlertInTurn& queued) { return queued.cause == cause; })) {
        Logger::shared().info(QStringLiteral("An alert for the same cause is already shown or waiting: ") + cause);
        return;
    }
    alertsInTurn_.append({cause, std::move(alert)});
    if (alertInTurnShowing_.isEmpty())
        QTimer::singleShot(0, this, &AppDelegate::showNextAlertInTurn);
}

// A modal alert takes the keyboard: one that came up while the user types in
// a note took the next keys, and a space pressed its button before it was
// read. It waits until the field loses the keyboard.
void AppDelegate::showNextAlertInTurn()
{
    if (!alertInTurnShowing_.isEmpty() || alertsInTurn_.isEmpty() || terminating_)
        return;
    if (fieldBeingTypedIn()) {
        holdAlertsWhileTyping();
        return;
    }
    const AlertInTurn alert = alertsInTurn_.takeFirst();
    alertInTurnShowing_ = alert.cause;
    alert.show();
    alertInTurnShowing_.clear();
    if (!alertsInTurn_.isEmpty())
        QTimer::singleShot(0, this, &AppDelegate::showNextAlertInTurn);
}

void AppDelegate::holdAlertsWhileTyping()
{
    if (alertHold_)
        return;
    Logger::shared().info(QStringLiteral("An alert waits until the text field being typed in loses the keyboard"));
    const auto recheck = [this] {
        if (fieldBeingTypedIn())
            return;
        disconnect(alertHold_);
        disconnect(alertHoldWindow_);
        alertHold_ = {};
        alertHoldWindow_ = {};
        QTimer::singleShot(0, this, &AppDelegate::showNextAlertInTurn);
    };
    alertHold_ = connect(qApp, &QApplication::focusChanged, this, recheck);
    // The keyboard going to another program's window changes no focus widget
    // on some platforms; the focus window always changes.
    alertHoldWindow_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, recheck);
}

UserNotices& AppDelegate::notices()
{
    return *notices_;
}

// Without this the first-run windows come back at every start and no choice
// sticks, and nothing says why. Told without taking the keyboard: the start
// may come while the user types elsewhere.
void AppDelegate::reportUnreadablePreferences(const PreferencesStore& store)
{
    const std::optional<QString> reason = store.unreadableReason();
    if (!reason)
        return;
    LanguageManager& texts = LanguageManager::shared();
    notices().tell(UserNotices::Topic::preferencesUnreadable, texts.string("alert_preferences_unreadable_title"),
                   texts.string("alert_preferences_unreadable_msg").arg(BidiText::leftToRight(store.filePath()), *reason));
}

// Every open note shows the failure in a strip of its own, which leaves the
// keyboard with the note being typed in. A failure that no note on screen
// can show (notes written while all are hidden, say) is told once until a
// write works again; a note closed before its text was written is told of
// at its close, whatever was told before (reportNoteClosedUnsaved).
void AppDelegate::reportStickyNoteSaveFailure(const QString& reason)
{
    if (reason.isEmpty()) {
        notices().settle(UserNotices::Topic::notesNotSaved);  // written again: a later failure is news
        return;
    }
    // Looked at once the change that failed has run its course: a note that
    // is closing is still on screen while its closing is written.
    QTimer::singleShot(0, this, [this] {
        StickyNoteManager& notes = StickyNoteManager::shared();
        const std::optional<QString> unsaved = notes.unsavedReason();
        if (!unsaved || notes.hasVisibleNotes())
            return;
        LanguageManager& texts = LanguageManager::shared();
        notices().tellOnce(UserNotices::Topic::notesNotSaved, texts.string("alert_note_save_failed_title"),
                           texts.string("note_not_saved_notification_msg").arg(*unsaved));
    });
}

// The note's strip went with its window: its text is only in memory now, and
// a logout would lose it without a word.
void AppDelegate::reportNoteClosedUnsaved(const QString& reason)
{
    LanguageManager& texts = LanguageManager::shared();
    notices().tell(UserNotices::Topic::notesNotSaved, texts.string("alert_note_save_failed_title"),
                   texts.string("note_not_saved_notification_msg").arg(reason));
}

// Once for a run of failed auto-saves (a full folder fails every capture
// alike); a copy written again makes the next failure news.
void AppDelegate::reportAutoSaveResult(const QString& folder, const std::optional<QString>& failure)
{
    if (!failure) {
        notices().settle(UserNotices::Topic::autoSaveFailed);
        return;
    }
    LanguageManager& texts = LanguageManager::shared();
    notices().tellOnce(UserNotices::Topic::autoSaveFailed, texts.string("autosave_failed_title"),
                       texts.string("autosave_failed_msg").arg(folder, *failure));
}
