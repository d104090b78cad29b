#pragma once

#include "Annotation/CodableColor.h"
#include "Annotation/Stroke.h"
#include "Annotation/ToolType.h"

#include <QCursor>
#include <QPointF>
#include <QString>

#include <optional>

// The application-wide tool state as a capture window uses it: the current
// tool, the stroke in progress and the text settings. One instance serves
// every overlay (`OverlayWindow::setToolState`), so a tool chosen on one
// capture is the tool of all of them. By default it is ToolManager::shared().
class OverlayToolState {
public:
    virtual ~OverlayToolState() = default;

    virtual std::optional<ToolType> currentTool() const = 0;
    virtual void setCurrentTool(std::optional<ToolType> tool) = 0;

    virtual std::optional<Stroke> currentStroke() const = 0;
    virtual void beginStroke(QPointF normalizedPoint) = 0;
    virtual void continueStroke(QPointF normalizedPoint) = 0;
    virtual std::optional<Stroke> endStroke() = 0;

    virtual Stroke createTextAnnotation(QPointF location, const QString& text, double width, double height) = 0;
    virtual double textSize() const = 0;
    virtual void setTextSize(double size) = 0;
    virtual CodableColor textColor() const = 0;
    virtual void setTextColor(const CodableColor& color) = 0;

    // The pointer shape of the current tool.
    virtual QCursor currentCursor() const = 0;
};
