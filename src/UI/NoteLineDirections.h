#pragma once

#include <QObject>

class QTextDocument;

// Lines of a note with no letter of their own ("2026", "12:30", "3 -") read
// in the direction of the lines around them: the nearest line before with
// letters, else the nearest after, else the program's. Left to Qt they read
// left to right, so in an Arabic note a line of digits hangs on the left
// under right-aligned lines. Lines with letters keep Qt's own choice, by
// their first letter.
class NoteLineDirections : public QObject {
    Q_OBJECT
public:
    explicit NoteLineDirections(QTextDocument* document);

    // Sets each line's direction now (it also follows every change a moment
    // after it).
    void update();

private:
    QTextDocument* document_;
    bool pending_ = false;
    bool updating_ = false;
};
