#pragma once

#include <QPointer>
#include <QTextEdit>

#include <functional>

class QMenu;

// The editable text of a sticky note. Return goes first to the note's list
// continuation, and the right-click menu is the note's own menu instead of
// the editor's standard one.
class StickyNoteTextEdit : public QTextEdit {
public:
    explicit StickyNoteTextEdit(QWidget* parent = nullptr);

    // Answers true when it handled Return itself.
    std::function<bool()> insertNewline;
    QPointer<QMenu> noteMenu;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
