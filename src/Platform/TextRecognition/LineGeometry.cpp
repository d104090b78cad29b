/*
 * Compares boxes by the pixels they share along one axis, on integer QRect edges that are
 * inclusive, hence the + 1 in each count.
 */
#include "Platform/TextRecognition/LineGeometry.h"

#include "Platform/TextRecognition/ReadingParameters.h"

#include <algorithm>

namespace LineGeometry {

bool sameRow(const QRect& a, const QRect& b)
{
    const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    // Rows 10 to 29 and 20 to 39 share 10 of 20, which just passes.
    return shared > 0 && shared * 2 >= std::min(a.height(), b.height());
}

bool sameLine(const QRect& a, const QRect& b)
{
    return sameRow(a, b) && std::min(a.right(), b.right()) >= std::max(a.left(), b.left());
}

bool runsAlong(const QRect& covering, const QRect& line)
{
    return runsAlong(std::min(covering.right(), line.right()) - std::max(covering.left(), line.left()) + 1, line);
}

bool runsAlong(int coveredLength, const QRect& line)
{
    // Boxes apart give a negative length, rejected here whatever the line's width.
    return coveredLength > 0 && double(coveredLength) >= ReadingParameters::replacedLineCover * line.width();
}

bool mostlyBeside(const QRect& covering, const QRect& line)
{
    const int shared = std::min(covering.right(), line.right()) - std::max(covering.left(), line.left()) + 1;
    // Exactly half covered is not beside: 5 of 10 gives 10 < 10.
    return shared * 2 < line.width();
}

}  // namespace LineGeometry
