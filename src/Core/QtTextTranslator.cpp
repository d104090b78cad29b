#include "Core/QtTextTranslator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

bool QtTextTranslator::loadTable(const QString& path)
{
    texts_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return false;
    const QJsonObject contexts = document.object();
    for (auto context = contexts.begin(); context != contexts.end(); ++context) {
        const QJsonObject texts = context.value().toObject();
        for (auto text = texts.begin(); text != texts.end(); ++text)
            if (text.value().isString() && !text.value().toString().isEmpty())
                texts_[context.key()].insert(text.key(), text.value().toString());
    }
    return !texts_.isEmpty();
}

// Qt tells its platform variants apart by the disambiguation ("Type", "All
// other platforms"); the table holds the text this platform shows, so the
// disambiguation plays no part. A null answer lets Qt show its English.
QString QtTextTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText)
        return {};
    const auto texts = texts_.constFind(QString::fromUtf8(context));
    if (texts == texts_.constEnd())
        return {};
    return texts->value(QString::fromUtf8(sourceText));
}
