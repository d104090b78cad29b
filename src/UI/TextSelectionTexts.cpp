#include "UI/TextSelectionTexts.h"

#include "Core/LanguageManager.h"

#include <QLocale>

namespace TextSelectionTexts {

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

QString counted(const char* key, qint64 count)
{
    return LanguageManager::shared().counted(QString::fromLatin1(key), count);
}

QString recognitionFailed()
{
    return text("status_recognition_failed");
}

Qt::LayoutDirection layoutDirection()
{
    // The table in use, not the system's locale: a user may read Arabic on
    // an English system and the other way round.
    return LanguageManager::shared().layoutDirection();
}

}  // namespace TextSelectionTexts
