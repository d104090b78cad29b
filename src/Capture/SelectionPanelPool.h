#pragma once

#include "Platform/GlobalGeometry.h"

#include <QList>
#include <QPointer>

class Desktop;
class SelectionPanel;

// Keeps the selection panels of the last selection hidden for the next one.
// A panel covers a whole display: creating its window and its backing store
// anew on every hotkey cost more than anything else in bringing the
// selection up on a large display.
class SelectionPanelPool {
public:
    static SelectionPanelPool& shared();

    // A hidden panel kept for `screenFrame` with the same see-through
    // setting, or a new one.
    SelectionPanel* take(const GlobalRect& screenFrame, const Desktop& desktop, bool translucent);
    // Makes and keeps a panel for each of `desktop`'s displays that has none
    // of this see-through setting yet, its window made but not shown.
    void prepare(const Desktop& desktop, bool translucent);
    // Hides `panel` and keeps it for the next selection.
    void giveBack(SelectionPanel* panel);
    // Lets go of every kept panel; called after the takes of a selection, it
    // drops those for displays that are gone or of the wrong kind.
    void clear();

private:
    SelectionPanelPool();
    static void prepareBackingStore(SelectionPanel* panel, qint64* budget);

    QList<QPointer<SelectionPanel>> kept_;
};
