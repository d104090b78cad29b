#pragma once

#include <QRect>

// Where recognised lines stand against each other, in pixels. Every stage
// asks the same two questions of two readings' lines, and answers them here
// alone: whether they are on one row (and so, overlapping, one line read
// twice), and whether one runs along the other far enough to stand for it.
namespace LineGeometry {

// Whether `a` and `b` share at least half the height of the lower one: two
// lines of one row (whatever their lengths), not two rows.
bool sameRow(const QRect& a, const QRect& b);

// Whether `a` and `b` are one line: on one row, and over each other for some
// of their length.
bool sameLine(const QRect& a, const QRect& b);

// Whether `covering` runs along `line` for at least `replacedLineCover` of its
// length: enough to stand for it, all but its ragged end.
bool runsAlong(const QRect& covering, const QRect& line);
// The same for lines that together cover `coveredLength` pixels of `line`.
bool runsAlong(int coveredLength, const QRect& line);

// Whether `covering` leaves more than half of `line`'s length beside it: a
// speck in the margin of a block of lines, not one of them.
bool mostlyBeside(const QRect& covering, const QRect& line);

}  // namespace LineGeometry
