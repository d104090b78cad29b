#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <optional>

#include "Annotation/CodableColor.h"
#include "Annotation/ToolType.h"
#include "Core/Result.h"

// One annotation on a pinned capture. Points are fractions of the annotation
// layer's width and height, y up from its lower-left corner, unclamped;
// lengths (line width, font size, box size, blur radius) are points at zoom 1.
class Stroke {
public:
    // A pen stroke without points, made now with a new identifier.
    Stroke();

    // The line form: style flags present and false, every other optional absent.
    static Stroke line(ToolType toolType, QList<QPointF> points = {},
                       CodableColor color = CodableColor::fromHex(QStringLiteral("#000000")),
                       double lineWidth = 4, double opacity = 1, QUuid id = QUuid::createUuid());
    static Stroke line(QUuid id, ToolType toolType, QList<QPointF> points, CodableColor color, double lineWidth,
                       double opacity);

    // The text-like form (text boxes and note callouts): one point, line width 0,
    // opacity 1, the text fields present, width and height as passed.
    static Stroke textLike(ToolType toolType, QPointF location, CodableColor color, QString text,
                           QString fontName = QStringLiteral("Helvetica"), double fontSize = 16, bool isBold = false,
                           bool isItalic = false, bool isUnderline = false, std::optional<double> width = std::nullopt,
                           std::optional<double> height = std::nullopt, QUuid id = QUuid::createUuid());

    const QUuid& id() const { return m_id; }
    const QDateTime& createdAt() const { return m_createdAt; }

    void addPoint(const QPointF& point) { points.append(point); }

    ToolType toolType = ToolType::pen;
    QList<QPointF> points;
    CodableColor color;
    double lineWidth = 4;
    double opacity = 1;
    std::optional<QString> text;
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<bool> isBold;
    std::optional<bool> isItalic;
    std::optional<bool> isUnderline;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> blurRadius;
    std::optional<double> blurOpacity;
    std::optional<QPointF> tailPoint;
    std::optional<QString> bubbleStyle;
    std::optional<QString> listType;

    // Keys as stored in the capture record; dates as whole-second UTC
    // ("2026-01-02T03:04:05Z"), identifiers upper case without braces.
    QJsonObject toJson() const;
    static Result<Stroke> fromJson(const QJsonValue& json);

    // All fields, the creation time to the millisecond.
    bool operator==(const Stroke& other) const;

private:
    Stroke(QUuid id, QDateTime createdAt);

    QUuid m_id;
    QDateTime m_createdAt;
};
