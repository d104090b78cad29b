/*
 * Answers one lookup, Meta in the QShortcut context; a null string leaves others to the next
 * translator.
 */
#include "Core/SuperKeyTranslator.h"

#include <cstring>

QString SuperKeyTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (context && sourceText && std::strcmp(context, "QShortcut") == 0 && std::strcmp(sourceText, "Meta") == 0)
        return QStringLiteral("Super");
    return {};
}
