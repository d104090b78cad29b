#pragma once

#include <QImage>
#include <QString>

// Debian's tesseract program, as a user runs it on a saved screenshot: the
// peer every recognition is weighed against.
namespace TesseractProgram {

// Whether the program is installed (scripts/install-deps installs it).
bool installed();

// What the program reads from `image` saved as a PNG file, held to one
// thread as a user runs it beside other work; empty when it is not
// installed or failed.
QString reads(const QImage& image);

// The same reading word by word, with how sure the program was of each word
// (its TSV output); empty when it is not installed or failed.
QString readsWordByWord(const QImage& image);

}  // namespace TesseractProgram
