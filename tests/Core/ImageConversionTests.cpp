#include "Core/ImageConversion.h"

#include <gtest/gtest.h>

namespace {

QImage pattern(QImage::Format format)
{
    QImage image(37, 11, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 23, (x * y) & 0xff, 255));
    return image.convertToFormat(format);
}

}  // namespace

// A capture kept open drops only what it never uses: the alpha byte of an
// opaque picture. A picture with any see-through pixel keeps its alpha.
TEST(ImageConversion, KeepsOpaqueCapturesAtThreeBytesAPixelWithTheSamePixels)
{
    QImage seeThrough = pattern(QImage::Format_ARGB32);
    seeThrough.setPixel(36, 10, qRgba(10, 20, 30, 128));
    const struct {
        const char* what;
        QImage image;
        QImage::Format kept;
    } cases[] = {
        {"opaque with alpha", pattern(QImage::Format_ARGB32), QImage::Format_RGB888},
        {"opaque premultiplied", pattern(QImage::Format_ARGB32_Premultiplied), QImage::Format_RGB888},
        {"without alpha", pattern(QImage::Format_RGB32), QImage::Format_RGB888},
        {"one pixel see-through", seeThrough, QImage::Format_ARGB32},
        {"grey", pattern(QImage::Format_Grayscale8), QImage::Format_Grayscale8},
    };
    for (const auto& c : cases) {
        QImage source = c.image;
        source.setDevicePixelRatio(2);
        const QImage kept = ImageConversion::compactForKeeping(source);
        // The copy a pinned capture keeps in place of a crop over a screen
        // grab: the same form, in memory of its own, so the grab can go.
        const QImage owned = ImageConversion::compactCopyForKeeping(source);
        EXPECT_NE(owned.constBits(), source.constBits()) << c.what << ": the copy shares the source's memory";
        for (const QImage& result : {kept, owned}) {
            EXPECT_EQ(result.format(), c.kept) << c.what;
            EXPECT_EQ(result.devicePixelRatio(), 2) << c.what;
            ASSERT_EQ(result.size(), source.size()) << c.what;
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x)
                    ASSERT_EQ(result.pixel(x, y), source.pixel(x, y)) << c.what << " at " << x << "," << y;
        }
    }
    EXPECT_TRUE(ImageConversion::compactForKeeping(QImage()).isNull());
    EXPECT_TRUE(ImageConversion::compactCopyForKeeping(QImage()).isNull());
}
