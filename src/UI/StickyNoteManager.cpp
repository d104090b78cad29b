/*
 * Opens, shows, hides and closes the note windows and keeps them in activeNotes_, oldest first.
 * createNote() picks a place and calls openWindow(), which connects the window: a content change
 * starts the save timer, and a close comes back to windowWillClose(), which files the text in the
 * history and has removeNote() drop the window and rewrite the open-notes file. Two single-shot
 * timers save without a direct call: one gathers typing, the other tries again after a failed
 * write.
 */
#include "UI/StickyNoteManager.h"

#include "Core/ColorHex.h"
#include "Core/Logger.h"
#include "Core/SwiftText.h"
#include "Platform/Desktop.h"
#include "UI/StickyNoteWindow.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTextEdit>

StickyNoteManager& StickyNoteManager::shared()
{
    // Never deleted, so the destructor does not run for this instance and no widget is destroyed
    // during static destruction, when QApplication may be gone.
    static StickyNoteManager* manager = new StickyNoteManager();  // lives until the process ends
    return *manager;
}

StickyNoteManager::StickyNoteManager() : StickyNoteManager(Environment{})
{
}

// The later initialisers read environment_, not the parameter, which has been moved from. That
// works only while environment_ is declared before desktop_ and the two stores.
StickyNoteManager::StickyNoteManager(Environment environment)
    : environment_(std::move(environment)),
      desktop_(environment_.desktop ? *environment_.desktop : Desktop::shared()),
      history_(QString::fromLatin1(StickyNoteHistoryStore::historyFileName), environment_.folder),
      openNotes_(QString::fromLatin1(StickyNoteHistoryStore::openNotesFileName), environment_.folder)
{
    if (!environment_.random)
        environment_.random = [](double low, double high) { return low + QRandomGenerator::global()->generateDouble() * (high - low); };
    // Typing is saved at most a second after the first change that is not yet
    // on disk, however long the typing goes on, so a crash loses at most that.
    openNotesSaveTimer_.setSingleShot(true);
    openNotesSaveTimer_.setInterval(1000);
    connect(&openNotesSaveTimer_, &QTimer::timeout, this, &StickyNoteManager::saveOpenNotes);
    // No interval is set here: scheduleRetry() gives a longer one at each start.
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { saveNow(); });
    // Only the closed notes are read here; windows appear when reopenNotesLeftOpen() is called.
    loadHistoryFromDisk();
}

StickyNoteManager::~StickyNoteManager()
{
    for (StickyNoteWindow* note : activeNotes_) {
        // Cut off first, so that nothing a dying window emits can reach windowWillClose() and
        // change activeNotes_ during this loop.
        note->disconnect(this);
        delete note;
    }
}

// The upper bound is never below the lower one, so a small frame still gives a valid range. A
// frame from x = 0 to 1440 draws x from 100 to 1140; one that ends at 350 would give 50 as the
// upper bound, which is raised to 100, and x is then 100.
GlobalPoint StickyNoteManager::newNoteOrigin(const GlobalRect& r, const std::function<double(double, double)>& random)
{
    const double lowX = r.minX() + 100;
    const double lowY = r.minY() + 100;
    return {random(lowX, std::max(lowX, r.maxX() - 300)), random(lowY, std::max(lowY, r.maxY() - 300))};
}

StickyNoteWindow* StickyNoteManager::openWindow(GlobalPoint origin)
{
    auto* note = new StickyNoteWindow(origin, &desktop_);
    activeNotes_.append(note);
    connect(note, &StickyNoteWindow::willClose, this, &StickyNoteManager::windowWillClose);
    connect(note, &StickyNoteWindow::contentChanged, this, &StickyNoteManager::scheduleOpenNotesSave);
    connect(note, &StickyNoteWindow::tryAgainRequested, this, [this] { saveNow(); });
    // noteSaveResult() tells only the windows open at that moment, so one opened while a write is
    // outstanding has to be told here.
    if (const std::optional<QString> reason = unsavedReason())
        note->showNotSaved(*reason);
    return note;
}

StickyNoteWindow* StickyNoteManager::createNote(const std::optional<ClosedNote>& closed)
{
    GlobalPoint origin;
    if (closed) {
        origin = closed->frame().origin();
        Logger::shared().debug(QStringLiteral("[StickyNoteManager] Restoring note at ") + SwiftText::point(QPointF(origin.x, origin.y)) +
                               QStringLiteral(" with color ") + closed->colorHex);
    } else {
        const GlobalPoint pointer = desktop_.pointerLocation();
        std::optional<DesktopScreen> screen = desktop_.screenContaining(pointer);
        if (!screen)
            screen = desktop_.primaryScreen();
        // With no screen at all, a default rectangle still yields a position, and the note opens.
        origin = newNoteOrigin(screen ? screen->visibleFrame : GlobalRect(), environment_.random);
        Logger::shared().debug(QStringLiteral("[StickyNoteManager] Creating new note at ") + SwiftText::point(QPointF(origin.x, origin.y)));
    }
    StickyNoteWindow* note = openWindow(origin);
    if (closed) {
        showRecordText(note, closed->text);
        note->setNoteColor(ColorHex::fromHex(closed->colorHex));
    }
    note->show();
    note->raise();
    note->activateWindow();
    note->textView()->setFocus();
    // A restored note has just been taken out of the history, so it must reach the open-notes file
    // even if nobody types in it.
    scheduleOpenNotesSave();
    return note;
}

StickyNoteWindow* StickyNoteManager::frontmostNote() const
{
    for (StickyNoteWindow* note : activeNotes_)
        if (note->isActiveWindow())
            return note;
    return activeNotes_.isEmpty() ? nullptr : activeNotes_.last();
}

// Whitespace alone counts as blank. windowWillClose() applies the same test, so such a note enters
// neither file.
bool StickyNoteManager::isBlank(const StickyNoteWindow* note)
{
    return note->plainText().trimmed().isEmpty();
}

// The history is written before removeNote() rewrites the open-notes file. If the program dies
// between the two, the note is in both files rather than in neither.
void StickyNoteManager::windowWillClose(StickyNoteWindow* note)
{
    if (!note)
        return;
    Logger::shared().debug(QStringLiteral("[StickyNoteManager] Window closing"));
    const QString trimmed = note->plainText().trimmed();
    if (trimmed.isEmpty()) {
        Logger::shared().debug(QStringLiteral("[StickyNoteManager] Note is blank - not saving to history"));
    } else if (const std::optional<QByteArray> rtf = note->rtfData()) {
        const QString hex = ColorHex::hexString(note->noteColor());
        addToHistory(ClosedNote(*rtf, hex, note->frame(), QDateTime::currentDateTimeUtc()));
        Logger::shared().info(QStringLiteral("[StickyNoteManager] Saved note to history. Color: ") + hex +
                              QStringLiteral(", text length: %1").arg(trimmed.size()));
    } else {
        Logger::shared().warning(QStringLiteral("[StickyNoteManager] Could not get RTF data from note"));
    }
    removeNote(note);
    // Asked only now, when this close has tried both files; a failure of either one is reported.
    if (!trimmed.isEmpty())
        if (const std::optional<QString> reason = unsavedReason())
            emit closedBeforeSaved(*reason);
}

void StickyNoteManager::removeNote(StickyNoteWindow* note)
{
    const qsizetype index = activeNotes_.indexOf(note);
    // A note that is not in the list, such as one removed before, is left alone, so it is not
    // scheduled for deletion twice.
    if (index < 0)
        return;
    activeNotes_.removeAt(index);
    Logger::shared().debug(QStringLiteral("[StickyNoteManager] Note removed. Remaining active: %1").arg(activeNotes_.size()));
    note->disconnect(this);
    // The call can come from inside the window's own willClose signal, so the window has to
    // outlive it; deletion waits for the event loop.
    note->deleteLater();
    // The closed note is in the history now; it must not also come back as
    // an open note after a restart.
    saveOpenNotes();
}

void StickyNoteManager::closeAllNotes()
{
    Logger::shared().debug(QStringLiteral("[StickyNoteManager] Closing all %1 notes").arg(activeNotes_.size()));
    // A copy, because a window that closes takes itself out of activeNotes_ through
    // windowWillClose().
    const QList<StickyNoteWindow*> snapshot = activeNotes_;
    for (StickyNoteWindow* note : snapshot)
        note->close();
    // After prepareForQuit() the windows no longer report their closing, so the list is emptied
    // here.
    activeNotes_.clear();
}

void StickyNoteManager::showAllNotes()
{
    Logger::shared().debug(QStringLiteral("[StickyNoteManager] Showing all %1 notes").arg(activeNotes_.size()));
    for (StickyNoteWindow* note : activeNotes_) {
        note->show();
        note->raise();
        // Done in list order, so the newest note is the last one raised and activated.
        note->activateWindow();
    }
}

void StickyNoteManager::unhideAllNotes()
{
    showAllNotes();
}

void StickyNoteManager::hideAllNotes()
{
    Logger::shared().debug(QStringLiteral("[StickyNoteManager] Hiding all %1 notes").arg(activeNotes_.size()));
    for (StickyNoteWindow* note : activeNotes_)
        note->hide();
}

bool StickyNoteManager::hasActiveNotes() const
{
    return !activeNotes_.isEmpty();
}

bool StickyNoteManager::hasVisibleNotes() const
{
    return std::any_of(activeNotes_.begin(), activeNotes_.end(), [](StickyNoteWindow* n) { return n->isVisible(); });
}

// Can be true together with hasVisibleNotes(); with no notes both are false.
bool StickyNoteManager::hasHiddenNotes() const
{
    return std::any_of(activeNotes_.begin(), activeNotes_.end(), [](StickyNoteWindow* n) { return !n->isVisible(); });
}

void StickyNoteManager::printDebugInfo() const
{
    Logger& log = Logger::shared();
    log.debug(QStringLiteral("=== StickyNoteManager Debug ==="));
    log.debug(QStringLiteral("Active Notes: %1").arg(activeNotes_.size()));
    log.debug(QStringLiteral("History Count: %1").arg(closedNotesHistory_.size()));
    // Entry 0 is the one restoreMostRecent() would take. The +0000 is literal text and relies on
    // timestamps in UTC, as windowWillClose() makes them.
    for (qsizetype i = 0; i < closedNotesHistory_.size(); ++i)
        log.debug(QStringLiteral("  [%1] Color: %2, Timestamp: %3")
                      .arg(i)
                      .arg(closedNotesHistory_.at(i).colorHex, closedNotesHistory_.at(i).timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))));
    log.debug(QStringLiteral("Cache Path: ") + history_.filePath());
    log.debug(QStringLiteral("==============================="));
}
