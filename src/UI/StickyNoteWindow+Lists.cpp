/*
 * Keeps the note's list style and carries it into the text. A chosen style is stored first, then
 * NoteListFormatter rewrites the document and gives back where the cursor belongs. Return asks the
 * same formatter for the next line's prefix.
 */
#include "UI/StickyNoteWindow.h"

#include "Annotation/NoteListFormatter.h"
#include "Core/Logger.h"
#include "UI/StickyNoteTextEdit.h"

#include <QTextCursor>

void StickyNoteWindow::setListStyle(const QVariant& representedObject)
{
    if (representedObject.metaType() != QMetaType::fromType<ListStyle>())
        return;
    const ListStyle style = representedObject.value<ListStyle>();
    Logger::shared().debug(QStringLiteral("[StickyNote] setListStyle: ") + ListStyles::toString(style));
    const int insertionPoint = textView_->textCursor().position();
    // Stored before the calls below, because applyListStyle and the check marks both read
    // listStyle_.
    listStyle_ = style;
    applyListStyle(insertionPoint);
    updateContextMenuCheckmarks();
}

int StickyNoteWindow::applyListStyle(int insertionPoint)
{
    const int moved = NoteListFormatter::apply(*textView_->document(), listStyle_, insertionPoint);
    QTextCursor cursor = textView_->textCursor();
    // setPosition moves the anchor too, so a selection is dropped here.
    cursor.setPosition(moved);
    textView_->setTextCursor(cursor);
    Logger::shared().debug(QStringLiteral("[StickyNote] applyListStyle complete. Cursor: %1 -> %2").arg(insertionPoint).arg(moved));
    return moved;
}

// Return in a list starts the next line with a bullet or the next number, as
// if typed: it replaces a selection, takes the typing format and is one undo
// step.
bool StickyNoteWindow::insertNewline()
{
    QTextCursor cursor = textView_->textCursor();
    const std::optional<QString> prefix =
        NoteListFormatter::continuation(*textView_->document(), listStyle_, cursor.selectionStart());
    // Nothing has been edited yet, so returning false leaves text and undo history as they were.
    if (!prefix)
        return false;
    // Taken before the edit, so the prefix gets the format in force when Return was pressed.
    const QTextCharFormat typing = textView_->currentCharFormat();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertBlock();
    cursor.insertText(*prefix, typing);
    cursor.endEditBlock();
    textView_->setTextCursor(cursor);
    textView_->ensureCursorVisible();
    return true;
}
