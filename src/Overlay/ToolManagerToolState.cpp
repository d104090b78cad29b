/*
 * Forwards each call to the one ToolManager::shared() and stores nothing here, so all users of
 * this adapter work on the same tool, text style and stroke in progress. A stroke runs through
 * beginStroke, continueStroke for each pointer step, then endStroke, whose result can be empty and
 * must be tested before use.
 */
#include "Overlay/ToolManagerToolState.h"

#include "Annotation/ToolManager.h"

std::optional<ToolType> ToolManagerToolState::currentTool() const { return ToolManager::shared().currentTool(); }
void ToolManagerToolState::setCurrentTool(std::optional<ToolType> tool) { ToolManager::shared().setCurrentTool(tool); }
// Returned by value, so a caller's copy does not grow with later continueStroke calls and must be
// fetched again after each.
std::optional<Stroke> ToolManagerToolState::currentStroke() const { return ToolManager::shared().currentStroke(); }
void ToolManagerToolState::beginStroke(QPointF point) { ToolManager::shared().beginStroke(point); }
void ToolManagerToolState::continueStroke(QPointF point) { ToolManager::shared().continueStroke(point); }
std::optional<Stroke> ToolManagerToolState::endStroke() { return ToolManager::shared().endStroke(); }
Stroke ToolManagerToolState::createTextAnnotation(QPointF location, const QString& text, double width, double height)
{
    return ToolManager::shared().createTextAnnotation(location, text, width, height);
}
double ToolManagerToolState::textSize() const { return ToolManager::shared().textSize(); }
void ToolManagerToolState::setTextSize(double size) { ToolManager::shared().setTextSize(size); }
CodableColor ToolManagerToolState::textColor() const { return ToolManager::shared().textColor(); }
void ToolManagerToolState::setTextColor(const CodableColor& color) { ToolManager::shared().setTextColor(color); }
QCursor ToolManagerToolState::currentCursor() const { return ToolManager::shared().currentCursor(); }
