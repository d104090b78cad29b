/*
 * Names the four sides of a capture, offers them as one fixed array, and gives each a lowercase
 * word for text such as log lines.
 */
#pragma once

#include <QString>

#include <array>

// The side of a capture an edge handle trims.
enum class CropEdge { top, bottom, left, right };

inline const std::array<CropEdge, 4>& allCropEdges()
{
    static const std::array<CropEdge, 4> edges{CropEdge::top, CropEdge::bottom, CropEdge::left, CropEdge::right};
    return edges;
}

inline QString toString(CropEdge edge)
{
    switch (edge) {
    case CropEdge::top: return QStringLiteral("top");
    case CropEdge::bottom: return QStringLiteral("bottom");
    case CropEdge::left: return QStringLiteral("left");
    case CropEdge::right: return QStringLiteral("right");
    }
    // Reached only by a value outside the four enumerators.
    return {};
}
