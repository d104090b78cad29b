#include "UI/TextSelectionTexts.h"

#include "Core/LanguageManager.h"

#include <QLocale>

namespace TextSelectionTexts {

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

QString recognitionFailed()
{
    const QString key = QStringLiteral("status_recognition_failed");
    const QString found = LanguageManager::shared().string(key);
    return found == key ? QStringLiteral("Text recognition failed") : found;
}

Qt::LayoutDirection layoutDirection()
{
    // The table in use, not the system's locale: a user may read Arabic on
    // an English system and the other way round.
    const std::optional<QString> code = LanguageManager::shared().loadedTableCode();
    return code ? QLocale(*code).textDirection() : Qt::LeftToRight;
}

}  // namespace TextSelectionTexts
