/*
 * Runs the provider only when retrieveData is asked for plain text, and again on each such
 * request; formats and hasFormat answer from the one fixed type.
 */
#include "UI/RecognizedTextMimeData.h"

namespace {

const QString plainText = QStringLiteral("text/plain");

}  // namespace

RecognizedTextMimeData::RecognizedTextMimeData(std::function<QString()> provider)
    : provider_(std::move(provider))
{
}

QStringList RecognizedTextMimeData::formats() const
{
    return {plainText};
}

bool RecognizedTextMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == plainText;
}

QVariant RecognizedTextMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != plainText || !provider_)
        return {};
    const QString text = provider_();
    // A request for raw bytes gets UTF-8; others get the string itself.
    if (type.id() == QMetaType::QByteArray)
        return text.toUtf8();
    return text;
}
