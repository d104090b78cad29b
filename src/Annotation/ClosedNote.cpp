/*
 * Turns a closed note into a JSON object and back. Reading goes in stages: first the type of every
 * key, then the Base64 text, then the timestamp, and a note is filled in only when all have
 * passed. The first problem found ends the reading with a message that names it, so a caller never
 * gets a half-filled note.
 */
#include "Annotation/ClosedNote.h"

#include "Core/DateText.h"

#include <QRegularExpression>
#include <QTimeZone>

ClosedNote::ClosedNote(QByteArray text, QString colorHex, const GlobalRect& frame, const QDateTime& timestamp)
    : text(std::move(text)),
      colorHex(std::move(colorHex)),
      frameX(frame.x),
      frameY(frame.y),
      frameWidth(frame.width),
      frameHeight(frame.height),
      timestamp(timestamp)
{
}

QJsonObject ClosedNote::toJson() const
{
    QJsonObject object;
    // RTF is kept as raw bytes; Base64 carries them through a JSON string unchanged, and its
    // output is plain ASCII.
    object.insert(QStringLiteral("text"), QString::fromLatin1(text.toBase64()));
    object.insert(QStringLiteral("colorHex"), colorHex);
    object.insert(QStringLiteral("frameX"), frameX);
    object.insert(QStringLiteral("frameY"), frameY);
    object.insert(QStringLiteral("frameWidth"), frameWidth);
    object.insert(QStringLiteral("frameHeight"), frameHeight);
    object.insert(QStringLiteral("timestamp"), DateText::iso8601String(timestamp));
    return object;
}

Result<ClosedNote> ClosedNote::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Result<ClosedNote>::failure(QStringLiteral("a history entry is not an object"));
    const QJsonObject object = value.toObject();
    for (const char* key : {"text", "colorHex", "timestamp"})
        if (!object.value(QLatin1String(key)).isString())
            return Result<ClosedNote>::failure(QStringLiteral("key \"%1\" is missing or not a string").arg(QLatin1String(key)));
    for (const char* key : {"frameX", "frameY", "frameWidth", "frameHeight"})
        if (!object.value(QLatin1String(key)).isDouble())
            return Result<ClosedNote>::failure(QStringLiteral("key \"%1\" is missing or not a number").arg(QLatin1String(key)));

    const QByteArray base64 = object.value(QStringLiteral("text")).toString().toLatin1();
    // By default Qt skips characters outside the Base64 alphabet, so without this option damaged
    // text would decode to other bytes instead of failing. An empty string is accepted and gives
    // empty text.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Result<ClosedNote>::failure(QStringLiteral("\"text\" is not valid Base64"));

    // The pattern settles the form and fromString() the calendar: "2025-01-31T09:15:00.5Z" fails
    // here, while "2025-02-30T09:15:00Z" matches but gives an invalid date. Both end in the
    // failure below.
    static const QRegularExpression wholeSeconds(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    const QString stamp = object.value(QStringLiteral("timestamp")).toString();
    QDateTime timestamp;
    if (wholeSeconds.match(stamp).hasMatch())
        timestamp = QDateTime::fromString(stamp, Qt::ISODate);
    // The quoted value is cut to 40 characters to keep the message short.
    if (!timestamp.isValid())
        return Result<ClosedNote>::failure(QStringLiteral("\"timestamp\" is not a whole-second date-time: ") + stamp.left(40));

    ClosedNote note;
    note.text = *decoded;
    note.colorHex = object.value(QStringLiteral("colorHex")).toString();
    note.frameX = object.value(QStringLiteral("frameX")).toDouble();
    note.frameY = object.value(QStringLiteral("frameY")).toDouble();
    note.frameWidth = object.value(QStringLiteral("frameWidth")).toDouble();
    note.frameHeight = object.value(QStringLiteral("frameHeight")).toDouble();
    note.timestamp = timestamp.toUTC();
    return note;
}
