#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// A PNG writer for large captures. An opaque picture is stored as RGB (a
// quarter fewer bytes to filter and pack than RGBA), each row gets the filter
// that leaves the smallest residuals, and the rows are deflated in strips on
// several threads whose streams join into one valid zlib stream (each strip
// ends on a byte boundary; the checksums are combined).
class PngEncoder {
public:
    // zlib's level (1 = fastest that compresses; 0 stores the rows unfiltered
    // and uncompressed: the quickest file any PNG reader opens, several times
    // larger); `threads` 0 = one per processor.
    static std::optional<QByteArray> encode(const QImage& image, int level = defaultLevel, int threads = 0);

    // Whether every pixel is fully opaque (an alpha-less format, or alpha 255 throughout).
    static bool isOpaque(const QImage& image);

    static constexpr int defaultLevel = 1;
};
