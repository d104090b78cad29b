#include "UI/TextSelectionTexts.h"

#include "Core/LanguageManager.h"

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

}  // namespace TextSelectionTexts
