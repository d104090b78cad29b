#pragma once

#include <QFont>
#include <QString>

// The font families the tests draw text in. Asked for a family it does not
// have, fontconfig quietly hands over another of different shapes and widths
// (Nimbus Mono PS for Liberation Mono), and a reading or fit test then fails,
// or passes, for a reason that has nothing to do with the program. Every
// family named here comes from a Debian package that scripts/install-deps
// installs.
namespace TestFonts {

// `family` at `pixelSize`. Records a test failure naming the Debian package
// to install when the family itself is not installed (a substitute does not
// count); the font is returned all the same.
QFont named(const QString& family, int pixelSize);

// Empty when `family` itself is installed; otherwise what is wrong and which
// Debian package brings it.
QString whyMissing(const QString& family);

}  // namespace TestFonts
