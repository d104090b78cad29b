#pragma once

#include <QGuiApplication>
#include <QString>

// Texts that read left to right in every language: key combinations
// ("Ctrl+,") and paths ("/home/ana/Desktop"). In a right-to-left line the
// bidirectional algorithm moves their punctuation to the other end
// (",+Ctrl", "home/ana/Desktop/"); embedded left to right they keep their
// order, and folder names in Arabic inside a path still read right to left.
namespace BidiText {

// `text` as it reads inside a line of `lineDirection` (by default the
// program's): unchanged in a left-to-right line.
QString leftToRight(const QString& text, Qt::LayoutDirection lineDirection = QGuiApplication::layoutDirection());

}  // namespace BidiText
