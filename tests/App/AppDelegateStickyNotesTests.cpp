// The controller's sticky-note commands reach the manager and the frontmost
// note; the tray's restore item follows the history; clearing the capture
// cache clears the history too.
#include "App/AppDelegate.h"
#include "Core/ColorHex.h"
#include "support/ScriptedAlert.h"
#include "support/TestEnvironment.h"
#include "UI/StickyNoteManager.h"
#include "UI/StickyNoteWindow.h"

#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>

namespace {

QAction* restoreStickyItem(QMenu& menu)
{
    for (QAction* item : menu.actions())
        if (item->text() == QStringLiteral("Restore Last Sticky Note"))
            return item;
    return nullptr;
}

}  // namespace

TEST(AppDelegateStickyNotes, CommandsActOnTheFrontmostNoteAndTheHistory)
{
    AppDelegate delegate;
    StickyNoteManager& notes = StickyNoteManager::shared();
    ASSERT_FALSE(notes.hasActiveNotes());

    // Without a note, formatting changes nothing and makes no note.
    delegate.stickyNoteBold();
    delegate.stickyNoteSetColor(QStringLiteral("#FF4081"));
    delegate.stickyNoteSetListStyle(QVariant::fromValue(ListStyle::bullet));
    EXPECT_FALSE(notes.hasActiveNotes());

    auto menu = delegate.createStatusMenu();
    QAction* restore = restoreStickyItem(*menu);
    ASSERT_NE(restore, nullptr);
    emit menu->aboutToShow();
    EXPECT_FALSE(restore->isEnabled()) << "nothing to restore yet";

    delegate.startNewStickyNote();
    delegate.startNewStickyNote();
    ASSERT_EQ(notes.activeNotes().size(), 2);
    StickyNoteWindow* first = notes.activeNotes().first();
    StickyNoteWindow* second = notes.activeNotes().last();
    second->textView()->setPlainText(QStringLiteral("groceries"));
    delegate.stickyNoteSetColor(QStringLiteral("#00E5FF"));
    delegate.stickyNoteSetListStyle(QVariant::fromValue(ListStyle::numbered));
    delegate.stickyNoteToggleLockToDisplay();
    delegate.stickyNoteSetFontSize(QVariant::fromValue(FontSize::large));
    EXPECT_EQ(ColorHex::hexString(second->noteColor()), QStringLiteral("#00E5FF"));
    EXPECT_EQ(second->plainText(), QStringLiteral("1. groceries"));
    EXPECT_TRUE(second->isLockedToDisplay());
    EXPECT_EQ(second->fontSize(), FontSize::large);
    EXPECT_EQ(ColorHex::hexString(first->noteColor()), QStringLiteral("#FFEB3B")) << "only the frontmost note changes";

    delegate.hideAllStickyNotes();
    EXPECT_FALSE(notes.hasVisibleNotes());
    delegate.unhideAllStickyNotes();
    EXPECT_TRUE(notes.hasVisibleNotes());

    delegate.closeAllStickyNotes();
    EXPECT_FALSE(notes.hasActiveNotes());
    ASSERT_EQ(notes.getHistory().size(), 1) << "the blank note is not kept";
    emit menu->aboutToShow();
    EXPECT_TRUE(restore->isEnabled());
    restore->trigger();
    ASSERT_EQ(notes.activeNotes().size(), 1);
    EXPECT_EQ(notes.activeNotes().first()->plainText(), QStringLiteral("1. groceries"));
    notes.closeAllNotes();

    ScriptedAlert alerts;
    alerts.answer(0);  // "Clear Cache"
    delegate.confirmClearCache();
    EXPECT_TRUE(notes.getHistory().isEmpty());
}

// An alert raised without a click (a hotkey held elsewhere, a crash report
// to offer) never takes the keyboard from the note being typed in, where the
// next keys would go into the alert: it waits while the note's text, or a
// one-line field of ours (a file name in the save panel), has the keyboard,
// and comes once the keyboard leaves it; with no text field being typed in
// it comes at once.
TEST(AppDelegateStickyNotes, AnAlertWaitsWhileANoteIsTypedIn)
{
    AppDelegate delegate;
    StickyNoteManager& notes = StickyNoteManager::shared();
    ScriptedAlert alerts;
    const auto raise = [&] {
        delegate.showAlertInTurn(QStringLiteral("hotkeys held"), [] {
            Alert::Request request;
            request.messageText = QStringLiteral("Hotkey Conflict");
            Alert::shared().run(request);
        });
    };

    raise();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == 1; })) << "no field typed in, yet the alert waited";

    QWidget lineWindow;
    auto* line = new QLineEdit(&lineWindow);
    const struct {
        const char* field;
        std::function<QWidget*()> typeIn;  // gives the field the keyboard
    } cases[] = {
        {"a note's text",
         [&]() -> QWidget* {
             delegate.startNewStickyNote();
             if (notes.activeNotes().size() != 1)
                 return nullptr;
             StickyNoteWindow* note = notes.activeNotes().first();
             TestEnvironment::waitFor([&] { return note->textView()->hasFocus() && note->isActiveWindow(); });
             return note->textView();
         }},
        {"a one-line field",
         [&]() -> QWidget* {
             lineWindow.show();
             lineWindow.activateWindow();
             line->setFocus();
             TestEnvironment::waitFor([&] { return line->hasFocus() && lineWindow.isActiveWindow(); });
             return line;
         }},
    };
    int expected = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QWidget* field = c.typeIn();
        ASSERT_TRUE(field && field->hasFocus() && field->isActiveWindow()) << "the field did not take the keyboard";
        raise();
        EXPECT_FALSE(TestEnvironment::waitFor([&] { return alerts.count() > expected; }, std::chrono::milliseconds(500)))
            << "the alert came while the field had the keyboard";

        field->clearFocus();  // the user clicks away from the text
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == expected + 1; })) << "the alert never came";
        ++expected;
    }
    notes.closeAllNotes();
}
