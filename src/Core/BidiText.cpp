#include "Core/BidiText.h"

namespace BidiText {

QString leftToRight(const QString& text, Qt::LayoutDirection lineDirection)
{
    if (text.isEmpty() || lineDirection != Qt::RightToLeft)
        return text;
    // LEFT-TO-RIGHT EMBEDDING ... POP DIRECTIONAL FORMATTING: drawn as nothing.
    return QChar(0x202A) + text + QChar(0x202C);
}

}  // namespace BidiText
