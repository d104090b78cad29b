#include "UI/StickyNoteManager.h"

#include "Core/AppNotifications.h"
#include "Core/ColorHex.h"
#include "Core/Logger.h"
#include "UI/StickyNoteWindow.h"

#include <QTextEdit>

void StickyNoteManager::loadHistoryFromDisk()
{
    closedNotesHistory_ = history_.load();
}

void StickyNoteManager::saveHistoryToDisk()
{
    history_.save(closedNotesHistory_);  // a failure is logged; the list stays in memory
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

void StickyNoteManager::scheduleOpenNotesSave()
{
    openNotesSaveTimer_.start();
}

void StickyNoteManager::saveOpenNotes()
{
    openNotesSaveTimer_.stop();
    if (quitting_)
        return;  // written once on the way out; later closes are the toolkit's
    QList<ClosedNote> open;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (StickyNoteWindow* note : activeNotes_) {
        if (isBlank(note))
            continue;
        if (const std::optional<QByteArray> rtf = note->rtfData())
            open.append(ClosedNote(*rtf, ColorHex::hexString(note->noteColor()), note->frame(), now));
    }
    openNotes_.save(open);
}

void StickyNoteManager::prepareForQuit()
{
    if (quitting_)
        return;
    saveOpenNotes();
    quitting_ = true;
    for (StickyNoteWindow* note : activeNotes_)
        note->disconnect(this);
}

void StickyNoteManager::reopenNotesLeftOpen()
{
    const QList<ClosedNote> open = openNotes_.load();
    for (const ClosedNote& record : open) {
        StickyNoteWindow* note = openWindow(record.frame().origin());
        if (record.frameWidth >= StickyNoteWindow::minimumSide && record.frameHeight >= StickyNoteWindow::minimumSide)
            note->setFrame(record.frame());
        if (!note->restoreText(record.text))
            note->textView()->setPlainText(QString::fromUtf8(record.text));
        note->setNoteColor(ColorHex::fromHex(record.colorHex));
        note->show();
    }
    if (!open.isEmpty())
        Logger::shared().info(QStringLiteral("[StickyNoteManager] Reopened %1 notes left open").arg(open.size()));
}
