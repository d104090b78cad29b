#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// The three text sizes of a sticky note, in points (one point is one logical
// pixel). A menu item that chooses a size carries the value itself.
enum class FontSize { small, normal, large };

namespace FontSizes {
double points(FontSize size);                      // 11, 15, 19
std::optional<FontSize> fromPoints(double points);  // exactly 11, 15 or 19
QString displayName(FontSize size);                // "Small", "Normal", "Large" (log lines)
}  // namespace FontSizes

Q_DECLARE_METATYPE(FontSize)
