#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a note's text as Rich Text Format: the subset notes use (text as 7-bit
// characters with \uN escapes, bold, italic, underline, strikethrough, font
// family and size, text colour, tabs, line breaks, paragraph indents and tab
// stops). RtfReader reads back everything written here.
//
// Sizes are the document's font pixel sizes (a design point is one logical
// pixel) written as half-points.
class RtfWriter {
public:
    static QByteArray write(const QTextDocument& document);
};
