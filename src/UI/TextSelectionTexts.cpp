#include "UI/TextSelectionTexts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace TextSelectionTexts {

QString text(const char* key)
{
    static const QJsonObject english = [] {
        QFile file(QStringLiteral(":/strings/en.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    const QString name = QString::fromLatin1(key);
    return english.value(name).toString(name);
}

QString recognitionFailed()
{
    const QString found = text("status_recognition_failed");
    return found == QLatin1String("status_recognition_failed") ? QStringLiteral("Text recognition failed") : found;
}

void logWarning(const QString& message)
{
    qWarning().noquote() << message;
}

}  // namespace TextSelectionTexts
