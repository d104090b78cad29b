#include "UI/StickyNoteManager.h"

#include "Core/AppNotifications.h"
#include "Core/ColorHex.h"
#include "Core/Logger.h"
#include "Platform/SafeFile.h"
#include "UI/StickyNoteWindow.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTextEdit>

#include <algorithm>

void StickyNoteManager::loadHistoryFromDisk()
{
    closedNotesHistory_ = history_.load();
}

void StickyNoteManager::saveHistoryToDisk()
{
    if (quitting_) {
        // Behind the ending's writes, on their thread (see prepareForQuit()).
        quitWrites_.async([this, closed = closedNotesHistory_] { writeOnTheWayOut(history_, closed, "history"); });
        return;
    }
    // A failure keeps the list in memory; the next write tries again.
    const bool written = history_.save(closedNotesHistory_);
    noteSaveResult(historyUnsaved_, written, history_.lastError());
}

void StickyNoteManager::noteSaveResult(bool& unsaved, bool written, const QString& reason)
{
    const bool wasUnsaved = historyUnsaved_ || openNotesUnsaved_;
    unsaved = !written;
    if (!written) {
        unsavedReason_ = reason;
        for (StickyNoteWindow* note : activeNotes_)
            note->showNotSaved(reason);
        scheduleRetry();
        emit saveStateChanged(reason);
    } else if (wasUnsaved && !historyUnsaved_ && !openNotesUnsaved_) {
        unsavedReason_.clear();
        retryTimer_.stop();
        nextRetryMilliseconds_ = firstRetryMilliseconds;
        for (StickyNoteWindow* note : activeNotes_)
            note->showNotSaved(QString());
        emit saveStateChanged(QString());
    }
}

// Space freed while nobody types still ends in a save, without polling the
// disk: each failed try waits twice as long as the one before, up to a
// minute.
void StickyNoteManager::scheduleRetry()
{
    if (quitting_)
        return;
    if (retryTimer_.isActive())
        return;  // a try is due already; typing does not put it off
    retryTimer_.start(nextRetryMilliseconds_);
    nextRetryMilliseconds_ = std::min(nextRetryMilliseconds_ * 2, longestRetryMilliseconds);
}

std::optional<QString> StickyNoteManager::unsavedReason() const
{
    if (!historyUnsaved_ && !openNotesUnsaved_)
        return std::nullopt;
    return unsavedReason_;
}

bool StickyNoteManager::saveNow()
{
    saveOpenNotes();  // the history too, when it is not on disk
    return !unsavedReason();
}

void StickyNoteManager::addToHistory(const ClosedNote& note)
{
    closedNotesHistory_.prepend(note);
    if (closedNotesHistory_.size() > maxHistorySize)
        closedNotesHistory_.removeLast();
    saveHistoryToDisk();
    emit AppNotifications::shared().stickyNoteHistoryChanged();
    Logger::shared().debug(QStringLiteral("[StickyNoteManager] History updated. Count: %1").arg(closedNotesHistory_.size()));
}

void StickyNoteManager::restoreMostRecent()
{
    if (closedNotesHistory_.isEmpty()) {
        Logger::shared().debug(QStringLiteral("[StickyNoteManager] No notes in history to restore"));
        return;
    }
    const ClosedNote entry = closedNotesHistory_.takeFirst();
    Logger::shared().info(QStringLiteral("[StickyNoteManager] Restoring most recent note. Color: ") + entry.colorHex);
    saveHistoryToDisk();
    createNote(entry);
    emit AppNotifications::shared().stickyNoteHistoryChanged();
}

void StickyNoteManager::clearHistory()
{
    Logger::shared().info(QStringLiteral("[StickyNoteManager] Clearing note history"));
    closedNotesHistory_.clear();
    saveHistoryToDisk();
    emit AppNotifications::shared().stickyNoteHistoryChanged();
}

// A running timer is left to run: restarting it at each keystroke would put
// the save off for as long as the user keeps typing.
void StickyNoteManager::scheduleOpenNotesSave()
{
    if (!openNotesSaveTimer_.isActive())
        openNotesSaveTimer_.start();
}

// Text that cannot be read as RTF is still the user's: shown as it is, up to
// maximumRawTextBytes (the editor takes seconds to lay out much more). The
// whole of a longer text is kept in a file beside the notes first.
void StickyNoteManager::showRecordText(StickyNoteWindow* note, const QByteArray& text)
{
    if (note->restoreText(text))
        return;
    if (text.size() <= maximumRawTextBytes) {
        note->textView()->setPlainText(QString::fromUtf8(text));
        return;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString stem = QFileInfo(history_.filePath()).absolutePath() + QStringLiteral("/sticky_note_unread-") + stamp;
    QString path = stem + QStringLiteral(".txt");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.txt").arg(n);
    const Result<QString> kept = SafeFile::write(path, text, SafeFile::Access::userOnly);
    if (kept)
        Logger::shared().warning(QStringLiteral("[StickyNoteManager] A note's text could not be read and is too long to show whole (%1 bytes); kept whole in ")
                                     .arg(text.size()) + path + QStringLiteral(", its beginning shown"));
    else
        Logger::shared().error(QStringLiteral("[StickyNoteManager] A note's text could not be read and is too long to show whole; keeping it in ") +
                               path + QStringLiteral(" failed: ") + kept.error() + QStringLiteral(", its beginning shown"));
    note->textView()->setPlainText(QString::fromUtf8(text.left(maximumRawTextBytes)));
}

void StickyNoteManager::saveOpenNotes()
{
    openNotesSaveTimer_.stop();
    if (quitting_)
        return;  // written once on the way out; later closes are the toolkit's
    if (historyUnsaved_)
        saveHistoryToDisk();  // the closed notes not yet on disk go with the next write
    const bool written = openNotes_.save(openNotesToKeep());
    noteSaveResult(openNotesUnsaved_, written, openNotes_.lastError());
}

QList<StickyNoteManager::ClosedNote> StickyNoteManager::openNotesToKeep() const
{
    QList<ClosedNote> open;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (StickyNoteWindow* note : activeNotes_) {
        if (isBlank(note))
            continue;
        if (const std::optional<QByteArray> rtf = note->rtfData())
            open.append(ClosedNote(*rtf, ColorHex::hexString(note->noteColor()), note->frame(), now));
    }
    return open;
}

// The notes are read here, on the GUI thread, and written on a thread of
// their own: the program's end waits for the write only so long (see
// waitForQuitWrites()), and a disk that hangs must not hold the GUI thread,
// where the end itself runs.
void StickyNoteManager::prepareForQuit()
{
    if (quitting_)
        return;
    openNotesSaveTimer_.stop();
    const QList<ClosedNote> open = openNotesToKeep();
    const bool historyUnsaved = historyUnsaved_;
    quitting_ = true;
    retryTimer_.stop();
    for (StickyNoteWindow* note : activeNotes_)
        note->disconnect(this);
    if (historyUnsaved)
        saveHistoryToDisk();
    quitWrites_.async([this, open] { writeOnTheWayOut(openNotes_, open, "open notes"); });
}

bool StickyNoteManager::waitForQuitWrites(std::chrono::milliseconds within)
{
    return quitWrites_.drain(within);
}

// Nobody is left to tell when a write fails now: the log says so.
void StickyNoteManager::writeOnTheWayOut(StickyNoteHistoryStore& store, const QList<ClosedNote>& notes, const char* what)
{
    if (!store.save(notes))
        Logger::shared().error(QStringLiteral("[StickyNoteManager] The %1 could not be written at the end: %2")
                                   .arg(QLatin1String(what), store.lastError()));
}

void StickyNoteManager::reopenNotesLeftOpen()
{
    const QList<ClosedNote> open = openNotes_.load();
    for (const ClosedNote& record : open) {
        StickyNoteWindow* note = openWindow(record.frame().origin());
        if (record.frameWidth >= StickyNoteWindow::minimumSide && record.frameHeight >= StickyNoteWindow::minimumSide)
            note->setFrame(record.frame());
        showRecordText(note, record.text);
        note->setNoteColor(ColorHex::fromHex(record.colorHex));
        note->show();
    }
    if (!open.isEmpty())
        Logger::shared().info(QStringLiteral("[StickyNoteManager] Reopened %1 notes left open").arg(open.size()));
}
