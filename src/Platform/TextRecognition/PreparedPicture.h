#pragma once

#include <QImage>

// The first stage of a recognition: a capture made into the pictures the
// engine reads, the same whatever pixel format it came in.
struct PreparedPicture {
    // The picture as the tesseract program sees it saved to a file: opaque,
    // 24-bit colour.
    QImage colour;
    // The same in 8-bit gray, which the clean-up works on.
    QImage gray;
    // The resolution the tesseract program would take from the file: the
    // one the picture gives, or 0 where it gives none credible (the engine
    // then guesses, as it does for a file that does not say).
    int resolution = 0;

    static PreparedPicture of(const QImage& image);
};
