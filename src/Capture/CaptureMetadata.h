#pragma once

#include "Annotation/Stroke.h"
#include "Core/Result.h"
#include "Platform/GlobalGeometry.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <optional>

// The record of one pinned capture: which region of which display, when, at
// what zoom and scale, and the strokes drawn on it. A plain value: every
// holder has its own copy. The record checks no values; an empty rectangle
// or a zoom of 0 is stored as given.
struct CaptureMetadata {
    // Fixed when the record is made.
    QUuid id = QUuid::createUuid();
    GlobalRect captureRect;          // global points, y up, as the selector delivered it
    DisplayID displayID = 0;
    QDateTime timestamp = QDateTime::currentDateTimeUtc();

    // Kept current by the record's holder.
    double zoom = 1.0;
    double scaleFactor = 2.0;        // a placeholder until the overlay sets its display's scale
    std::optional<GlobalRect> cropRect;  // never set by the program; kept as read
    QList<Stroke> annotations;       // oldest first

    CaptureMetadata(GlobalRect captureRect, DisplayID displayID);
    CaptureMetadata(QUuid id, GlobalRect captureRect, DisplayID displayID, QDateTime timestamp, double zoom = 1.0,
                    double scaleFactor = 2.0, std::optional<GlobalRect> cropRect = std::nullopt,
                    QList<Stroke> annotations = {});

    // The stored form: "id" (upper-case UUID), "captureRect" ([[x, y], [w, h]]),
    // "displayID", "timestamp" (whole-second UTC, "…Z"), "zoom", "scaleFactor",
    // "cropRect" (left out when absent) and "annotations" (always an array).
    QJsonObject toJson() const;
    // Fails on a missing required key, a wrong type, an identifier that is not
    // a UUID, a display outside 0…4294967295 or with a fraction, a date that is
    // not whole-second UTC, a malformed rectangle or any stroke that fails.
    // Unknown keys are ignored; null or missing "cropRect" means no crop.
    static Result<CaptureMetadata> fromJson(const QJsonValue& json);

    // Why toJson() would not read back (a number JSON cannot hold: NaN or
    // infinity), or an empty text when it is safe to store. The cache checks
    // this before it writes, so a bad value cannot turn into a lost capture.
    QString encodingError() const;
};
