/*
 * Answers Qt's text lookups from two layers: a table read from JSON, then an optional second
 * translator that this object owns. A lookup tries the table by context and English text, falls
 * through when that gives nothing, and passes whichever text it found through the access-letter
 * step.
 */
#include "Core/QtTextTranslator.h"

#include "Core/AccessLetters.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QtTextTranslator::~QtTextTranslator() = default;

bool QtTextTranslator::loadTable(const QString& path)
{
    // Cleared before the file is opened, so a failed reload also drops the earlier table.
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
        // Empty or non-string entries are skipped, so those texts still come from beneath_. A
        // context is created only with its first kept text, which lets isEmpty() stand for "no
        // usable text".
        for (auto text = texts.begin(); text != texts.end(); ++text)
            if (text.value().isString() && !text.value().toString().isEmpty())
                texts_[context.key()].insert(text.key(), text.value().toString());
    }
    return !texts_.isEmpty();
}

void QtTextTranslator::setBeneath(std::unique_ptr<QTranslator> translator)
{
    beneath_ = std::move(translator);
}

bool QtTextTranslator::isEmpty() const
{
    return texts_.isEmpty() && (!beneath_ || beneath_->isEmpty());
}

// Qt tells its platform variants apart by the disambiguation ("Type", "All
// other platforms"); our table holds the text this platform shows, so the
// disambiguation plays no part there. A null answer lets Qt show its English.
QString QtTextTranslator::ownText(const char* context, const char* sourceText) const
{
    const auto texts = texts_.constFind(QString::fromUtf8(context));
    if (texts == texts_.constEnd())
        return {};
    return texts->value(QString::fromUtf8(sourceText));
}

QString QtTextTranslator::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    if (!context || !sourceText)
        return {};
    QString text = ownText(context, sourceText);
    // The count and the disambiguation matter only here; our table has one text per English
    // source.
    if (text.isEmpty() && beneath_)
        text = beneath_->translate(context, sourceText, disambiguation, n);
    if (text.isEmpty() || !text.contains(QLatin1Char('&')))
        return text;
    // The letter is taken from the English source, not from the translation.
    return AccessLetters::placed(text, AccessLetters::letterOf(QString::fromUtf8(sourceText)));
}
