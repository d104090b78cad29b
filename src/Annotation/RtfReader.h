#pragma once

#include "Core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextDocument;

// Reads the Rich Text Format that notes are stored in: everything RtfWriter
// writes, and what other programs commonly put around it (control words and
// groups it does not know are skipped, "\*" destinations and pictures too).
//
// The reader is bounded: input over a few megabytes, groups nested deeper
// than `maxGroupDepth`, more lines than `maxParagraphs`, "\binN" reaching
// past the end, numbers too long to be real, truncated escapes, unbalanced
// braces and text that is not RTF end in a failure with a reason, never a
// crash or a hang. On failure nothing is changed.
class RtfReader {
public:
    struct Run {
        QString text;
        QTextCharFormat format;
    };
    struct Paragraph {
        QTextBlockFormat format;
        QList<Run> runs;
    };
    using Paragraphs = QList<Paragraph>;

    static Result<Paragraphs> parse(const QByteArray& rtf);
    // Replaces the document's whole content; false (and the document as it
    // was) when the data cannot be read.
    static bool read(const QByteArray& rtf, QTextDocument& document, QString* error = nullptr);
    static void fill(const Paragraphs& paragraphs, QTextDocument& document);

    static constexpr int maxGroupDepth = 64;
    static constexpr qsizetype maxInputBytes = 8 * 1024 * 1024;
    // A document of millions of empty lines would take the editor minutes.
    static constexpr qsizetype maxParagraphs = 100000;
};
