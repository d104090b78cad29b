#pragma once

#include "Platform/TextRecognizer.h"

#include <QStringList>

// The texts of a recognition's lines, top to bottom, as the tests compare
// them with what was drawn.
inline QStringList textsOf(const TextRecognitionResult& result)
{
    QStringList texts;
    for (const RecognizedLine& line : result.lines)
        texts << line.text;
    return texts;
}
