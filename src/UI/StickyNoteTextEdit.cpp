/*
 * Offers Return without Shift or Control to insertNewline and a right click to noteMenu, and falls
 * back to QTextEdit when the callback is unset or declines, or when the menu is unset or already
 * deleted.
 */
#include "UI/StickyNoteTextEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

StickyNoteTextEdit::StickyNoteTextEdit(QWidget* parent) : QTextEdit(parent)
{
}

void StickyNoteTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift+Return stays a plain line break inside the item.
    if (isReturn && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && insertNewline && insertNewline()) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void StickyNoteTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    if (!noteMenu) {
        QTextEdit::contextMenuEvent(event);
        return;
    }
    // popup() returns at once, without waiting for a choice.
    noteMenu->popup(event->globalPos());
    event->accept();
}
