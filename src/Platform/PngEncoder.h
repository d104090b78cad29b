#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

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

    // Hands a stored PNG (rows unfiltered, not compressed) to `sink` part by
    // part, through one buffer of about a megabyte: the quickest file to
    // make and to read back, written without a full-size copy of the picture
    // (fresh memory for one costs more than the encoding). Three-byte RGB rows
    // go out as they are. False when the image is null or `sink` refuses.
    using Sink = std::function<bool(const char* data, qsizetype size)>;
    static bool encodeStored(const QImage& image, const Sink& sink);

    // Whether every pixel is fully opaque (an alpha-less format, or alpha 255 throughout).
    static bool isOpaque(const QImage& image);

    static constexpr int defaultLevel = 1;
};
