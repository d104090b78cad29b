#include "Platform/TextRecognition/PreparedPicture.h"

namespace {

// `image` as opaque 32-bit colour.
QImage flatOnWhite(const QImage& image)
{
    // Qt's conversion to gray gives other shades from other pixel formats (a
    // capture comes as RGB888, a picture painted in memory as RGB32), and the
    // clean-up, which weighs steps of a few shades, would see another
    // picture: every format takes one road, through premultiplied ARGB.
    // Transparent pixels of a capture are shown over the dark overlay; they
    // are flattened onto white so that Tesseract sees text on a plain page.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < flat.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
        auto* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        for (int x = 0; x < flat.width(); ++x) {
            const int a = qAlpha(in[x]);
            out[x] = qRgb(qRed(in[x]) + 255 - a, qGreen(in[x]) + 255 - a, qBlue(in[x]) + 255 - a);
        }
    }
    return flat;
}

// The resolution the tesseract program would take from `image` saved to a
// file: the one the picture gives, or none where it gives none credible. A
// capture of the screen, or a file that named none, carries the one Qt gives
// every new picture, which says nothing of its text: none.
int resolutionOf(const QImage& image)
{
    if (image.dotsPerMeterY() == QImage(1, 1, QImage::Format_RGB32).dotsPerMeterY())
        return 0;
    const int dotsPerInch = int(image.dotsPerMeterY() * 0.0254 + 0.5);
    return dotsPerInch >= 70 && dotsPerInch <= 2400 ? dotsPerInch : 0;
}

}  // namespace

PreparedPicture PreparedPicture::of(const QImage& image)
{
    const QImage flat = flatOnWhite(image);
    return {flat.convertToFormat(QImage::Format_RGB888), flat.convertToFormat(QImage::Format_Grayscale8),
            resolutionOf(image)};
}
