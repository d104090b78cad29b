#pragma once

#include "Annotation/ListStyle.h"

#include <QString>
#include <QTextBlockFormat>

#include <optional>

class QTextDocument;

// List styles on a note's text. A line is a paragraph of the document; lines
// are counted from 1, empty ones included.
class NoteListFormatter {
public:
    // Strips the bullet or number each line begins with and puts the style's
    // prefix in its place, line by line, in one undoable step. Everything else
    // keeps its formatting; a new prefix takes the format of the character it
    // stands before. Returns where the insertion point `position` belongs in
    // the new text: at the same character, or just after the new prefix when
    // it lay inside (or right after) the old one; clamped to the text.
    static int apply(QTextDocument& document, ListStyle style, int position);

    // What Return inserts after the line break on the line holding `position`:
    // "• ", or the next number and ". "; nothing without a list style.
    static std::optional<QString> continuation(const QTextDocument& document, ListStyle style, int position);

    // Head indent 20, first line 0, one left tab stop at 20: the paragraph
    // style of every note, so list items wrap under their text.
    static QTextBlockFormat paragraphFormat();
};
