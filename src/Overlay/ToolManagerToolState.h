/*
 * Declares a tool state that adds no data members of its own, so an instance holds nothing to keep
 * in step. A stroke passes through it as begin, continue and end; the optional results mean
 * callers must handle having no tool or stroke.
 */
#pragma once

#include "Overlay/OverlayToolState.h"

// The overlays' view of the application-wide ToolManager; the default tool
// state of every overlay.
class ToolManagerToolState : public OverlayToolState {
public:
    std::optional<ToolType> currentTool() const override;
    void setCurrentTool(std::optional<ToolType> tool) override;
    std::optional<Stroke> currentStroke() const override;
    void beginStroke(QPointF normalizedPoint) override;
    void continueStroke(QPointF normalizedPoint) override;
    std::optional<Stroke> endStroke() override;
    Stroke createTextAnnotation(QPointF location, const QString& text, double width, double height) override;
    double textSize() const override;
    void setTextSize(double size) override;
    CodableColor textColor() const override;
    void setTextColor(const CodableColor& color) override;
    QCursor currentCursor() const override;
};
