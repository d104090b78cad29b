#pragma once

#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

#include "Annotation/CodableColor.h"
#include "Core/Result.h"

// The kinds of annotation tool. "No tool" (the pointer moves and selects) is
// an empty std::optional<ToolType>, never a case of its own.
enum class ToolType { pen, highlighter, eraser, text, blur, stickyNote, crop };

namespace ToolTypes {

// Declaration order, which is also the order menus list them in.
const std::array<ToolType, 7>& allCases();

// The persisted names ("pen", "stickyNote", ...). Reading is exact and
// case-sensitive; an unknown name gives no tool type.
QString rawValue(ToolType type);
std::optional<ToolType> fromRawValue(const QString& rawValue);

CodableColor defaultColor(ToolType type);
double defaultLineWidth(ToolType type);
double defaultOpacity(ToolType type);
bool isDrawingTool(ToolType type);

QJsonValue toJson(ToolType type);
Result<ToolType> fromJson(const QJsonValue& json);

}  // namespace ToolTypes
