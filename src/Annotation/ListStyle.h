#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// The list style of a whole sticky note. A menu item that chooses a style
// carries the value itself.
enum class ListStyle { none, bullet, numbered };

namespace ListStyles {
QString toString(ListStyle style);                            // "none", "bullet", "numbered"
std::optional<ListStyle> fromString(const QString& rawValue);  // exact
// The prefix of line `number` (counted from 1): "", "• " or "3. ".
QString prefix(ListStyle style, int number);
// The length of a bullet or number prefix the line already begins with
// ("• ", or digits, a full stop and one white-space character), else 0.
int existingPrefixLength(const QString& line);
}  // namespace ListStyles

Q_DECLARE_METATYPE(ListStyle)
