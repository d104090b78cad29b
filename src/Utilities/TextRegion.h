#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <optional>

// The kinds of data found in recognised text.
enum class DetectedDataType {
    date,
    link,         // web page or e-mail address
    phoneNumber,
};

// The first data item found in a line, with the link that opens it, if any.
struct DetectedData {
    DetectedDataType type = DetectedDataType::link;
    std::optional<QUrl> url;

    bool operator==(const DetectedData&) const = default;
};

// One recognised line of a capture.
struct TextRegion {
    QString text;
    QRectF boundingBox;  // 0..1 across the image, origin at its bottom-left corner
    bool isSelected = false;
    std::optional<DetectedData> detectedData;

    bool operator==(const TextRegion&) const = default;
};

namespace ReadingOrder {

// Lines whose boxes start within this fraction of the image height of the top
// line of a row belong to that row.
inline constexpr double rowTolerance = 0.02;

// `regions` sorted for reading: rows from the top of the image down, each row
// left to right. Rows are formed first and then sorted by a plain key, so the
// order is a strict weak ordering even when many lines lie close together;
// lines with equal keys keep their given order.
QList<TextRegion> sorted(QList<TextRegion> regions);

// The texts of the selected regions in reading order, one per line, with no
// line feed after the last; empty when nothing is selected.
QString selectedText(const QList<TextRegion>& regions);

}  // namespace ReadingOrder
