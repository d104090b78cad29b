/*
 * Maps each note text size to its points and its name, and finds a size again from its points.
 */
#include "Annotation/FontSize.h"

namespace FontSizes {

double points(FontSize size)
{
    switch (size) {
    case FontSize::small: return 11;
    case FontSize::normal: return 15;
    case FontSize::large: return 19;
    }
    // Reached only by a value outside the enumerators, which then counts as small.
    return 11;
}

std::optional<FontSize> fromPoints(double value)
{
    for (FontSize size : {FontSize::small, FontSize::normal, FontSize::large})
        if (points(size) == value)
            return size;
    return std::nullopt;
}

QString displayName(FontSize size)
{
    switch (size) {
    case FontSize::small: return QStringLiteral("Small");
    case FontSize::normal: return QStringLiteral("Normal");
    case FontSize::large: return QStringLiteral("Large");
    }
    return QString();
}

}  // namespace FontSizes
