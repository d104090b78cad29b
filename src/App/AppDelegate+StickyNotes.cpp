/*
 * Forwards the delegate's sticky note menu commands to the shared StickyNoteManager and reports
 * the state those menus need. Commands for the whole set of notes call the manager directly.
 * Formatting, colour and lock commands go through onFrontmostNote, which finds the target note
 * anew for each command, so no note pointer is kept between calls. stickyNoteMenuState reads the
 * same manager, and validateMenuItem uses its answer to enable and check the items.
 */
#include "App/AppDelegate.h"

#include "Core/Logger.h"
#include "UI/StickyNoteManager.h"
#include "UI/StickyNoteWindow.h"

#include <QVariant>

namespace {

void onFrontmostNote(const std::function<void(StickyNoteWindow&)>& command)
{
    // Without a frontmost note the command is dropped silently, so a shortcut pressed at that
    // moment changes nothing.
    if (StickyNoteWindow* note = StickyNoteManager::shared().frontmostNote())
        command(*note);
}

}  // namespace

void AppDelegate::startNewStickyNote()
{
    StickyNoteManager::shared().createNote();
    Logger::shared().info(QStringLiteral("Created new Sticky Note via Menu/Shortcut"));
}

void AppDelegate::showAllStickyNotes()
{
    StickyNoteManager::shared().showAllNotes();
}

void AppDelegate::hideAllStickyNotes()
{
    StickyNoteManager::shared().hideAllNotes();
}

void AppDelegate::unhideAllStickyNotes()
{
    StickyNoteManager::shared().unhideAllNotes();
}

void AppDelegate::closeAllStickyNotes()
{
    StickyNoteManager::shared().closeAllNotes();
    Logger::shared().info(QStringLiteral("Closed all Sticky Notes"));
}

void AppDelegate::restoreLastStickyNote()
{
    StickyNoteManager::shared().restoreMostRecent();
}

void AppDelegate::stickyNoteBold()
{
    onFrontmostNote([](StickyNoteWindow& note) { note.toggleBold(); });
}

void AppDelegate::stickyNoteUnderline()
{
    onFrontmostNote([](StickyNoteWindow& note) { note.toggleUnderline(); });
}

void AppDelegate::stickyNoteStrikethrough()
{
    onFrontmostNote([](StickyNoteWindow& note) { note.toggleStrikethrough(); });
}

void AppDelegate::stickyNoteSetFontSize(const QVariant& representedObject)
{
    // Capturing by reference is enough because onFrontmostNote runs the command before it returns
    // and does not keep it.
    onFrontmostNote([&](StickyNoteWindow& note) { note.setFontSize(representedObject); });
}

void AppDelegate::stickyNoteSetListStyle(const QVariant& representedObject)
{
    onFrontmostNote([&](StickyNoteWindow& note) { note.setListStyle(representedObject); });
}

void AppDelegate::stickyNoteSetColor(const QVariant& representedObject)
{
    onFrontmostNote([&](StickyNoteWindow& note) { note.selectColor(representedObject); });
}

void AppDelegate::stickyNoteToggleLockToDisplay()
{
    onFrontmostNote([](StickyNoteWindow& note) { note.toggleLockToDisplay(); });
}

AppDelegate::StickyNoteMenuState AppDelegate::stickyNoteMenuState() const
{
    const StickyNoteManager& notes = StickyNoteManager::shared();
    // Asked once, so that the two frontmost fields below describe the same note.
    const StickyNoteWindow* frontmost = notes.frontmostNote();
    StickyNoteMenuState state;
    state.hasHistory = !notes.getHistory().isEmpty();
    state.hasFrontmostNote = frontmost != nullptr;
    // The pointer test comes first: with no frontmost note the result is false and
    // isLockedToDisplay() is not called.
    state.frontmostLockedToDisplay = frontmost && frontmost->isLockedToDisplay();
    state.hasActiveNotes = notes.hasActiveNotes();
    state.hasVisibleNotes = notes.hasVisibleNotes();
    state.hasHiddenNotes = notes.hasHiddenNotes();
    return state;
}
