/*
 * Holds at most one stroke in progress: beginning one needs a tool, continuing adds points only
 * while a stroke exists, and ending hands it out and clears it. Text annotations bypass that path
 * and take the stored text size and colour.
 */
#pragma once
// A tool state for the overlay's tests: it keeps the tool, builds strokes
// with the tool types' defaults and counts tool changes.

#include "Overlay/OverlayToolState.h"

class FakeToolState : public OverlayToolState {
public:
    std::optional<ToolType> currentTool() const override { return tool; }
    void setCurrentTool(std::optional<ToolType> newTool) override
    {
        tool = newTool;
        // Counts every call, even one that sets the same tool again or clears it.
        ++toolChanges;
    }
    std::optional<Stroke> currentStroke() const override { return stroke; }
    void beginStroke(QPointF point) override
    {
        // Without a tool nothing begins, and a stroke already in progress stays as it was.
        if (tool)
            stroke = Stroke::line(*tool, {point}, ToolTypes::defaultColor(*tool), ToolTypes::defaultLineWidth(*tool),
                                  ToolTypes::defaultOpacity(*tool));
    }
    void continueStroke(QPointF point) override
    {
        if (stroke)
            stroke->addPoint(point);
    }
    std::optional<Stroke> endStroke() override { return std::exchange(stroke, std::nullopt); }
    Stroke createTextAnnotation(QPointF location, const QString& text, double width, double height) override
    {
        return Stroke::textLike(ToolType::text, location, color, text, QStringLiteral("Helvetica"), size, false, true,
                                false, width, height);
    }
    double textSize() const override { return size; }
    void setTextSize(double newSize) override { size = newSize; }
    CodableColor textColor() const override { return color; }
    void setTextColor(const CodableColor& newColor) override { color = newColor; }
    QCursor currentCursor() const override { return QCursor(Qt::CrossCursor); }

    // Public, so a test can set the tool directly without raising toolChanges.
    std::optional<ToolType> tool;
    std::optional<Stroke> stroke;
    double size = 16;
    CodableColor color{0, 0, 0};
    int toolChanges = 0;
};
