#pragma once

#include "Core/Result.h"
#include "Platform/GlobalGeometry.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One sticky note as it was when it closed (or, for the notes kept across a
// restart, when the program ended): its text as RTF, its colour, its frame in
// global points (y up) and the moment it was filed. No identity: two closed
// notes with the same content are two entries.
struct ClosedNote {
    QByteArray text;  // RTF
    QString colorHex;
    double frameX = 0;
    double frameY = 0;
    double frameWidth = 0;
    double frameHeight = 0;
    QDateTime timestamp;

    ClosedNote() = default;
    ClosedNote(QByteArray text, QString colorHex, const GlobalRect& frame, const QDateTime& timestamp);

    GlobalRect frame() const { return GlobalRect(frameX, frameY, frameWidth, frameHeight); }

    // Exactly the seven keys; the text in standard Base64 and the timestamp as
    // whole-second UTC ("2025-01-31T09:15:00Z").
    QJsonObject toJson() const;
    // Every key is required; a wrong type, text that is not Base64, or a
    // timestamp that is not a whole-second ISO 8601 date-time fails. Other
    // keys are ignored.
    static Result<ClosedNote> fromJson(const QJsonValue& value);
};
