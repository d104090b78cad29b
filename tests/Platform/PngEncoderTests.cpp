#include "Platform/PngEncoder.h"

#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Noise with smooth stretches, so every row filter gets chosen somewhere.
QImage picture(int width, int height, bool translucent)
{
    QImage image(width, height, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QRandomGenerator random(quint32(width * 131 + height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(7));
            const int alpha = translucent ? (x * 7 + y * 3) % 256 : 255;
            image.setPixel(x, y, qRgba((x * 3 + noise) % 256, (y * 5) % 256, (x + y + noise) % 256, alpha));
        }
    return image;
}

QImage decode(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// The colour type byte of the header chunk: 2 = RGB, 6 = RGBA.
int colourType(const QByteArray& png) { return png.size() > 25 ? int(quint8(png[25])) : -1; }

}  // namespace

TEST(PngEncoder, KeepsEveryPixelOpaqueAsRgbTranslucentAsRgba)
{
    struct Case {
        const char* name;
        QImage image;
        int colourType;
    };
    QImage premultiplied = picture(97, 300, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage opaqueWithAlphaChannel = picture(130, 260, false).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const Case cases[] = {
        {"opaque", picture(301, 517, false), 2},
        {"three bytes a pixel", picture(301, 517, false).convertToFormat(QImage::Format_RGB888), 2},
        {"opaque in a format with alpha", opaqueWithAlphaChannel, 2},
        {"straight alpha", picture(203, 411, true), 6},
        {"premultiplied alpha", premultiplied, 6},
        {"gray", picture(64, 200, false).convertToFormat(QImage::Format_Grayscale8), 2},
        {"one pixel", picture(1, 1, false), 2},
        {"one column", picture(1, 700, true), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int threads : {1, 3, 8}) {
            const auto png = PngEncoder::encode(c.image, PngEncoder::defaultLevel, threads);
            ASSERT_TRUE(png.has_value()) << threads;
            EXPECT_EQ(colourType(*png), c.colourType) << threads;
            const QImage read = decode(*png);
            ASSERT_EQ(read.size(), c.image.size()) << threads;
            // Compared as straight colours: premultiplied ones lose precision
            // where alpha is small, and PNG stores what they stand for.
            const QImage expected = c.image.convertToFormat(QImage::Format_ARGB32);
            const QImage actual = read.convertToFormat(QImage::Format_ARGB32);
            if (c.image.format() == QImage::Format_ARGB32_Premultiplied) {
                // Unpremultiplying and premultiplying again lands on the same pixels.
                EXPECT_EQ(actual.convertToFormat(QImage::Format_ARGB32_Premultiplied), c.image) << threads;
            } else {
                EXPECT_EQ(actual, expected) << threads;
            }
        }
    }
}

namespace {

// Qt's reader forgives a wrong checksum; zlib itself does not. Python's
// zlib inflates the joined IDAT data, checks its Adler-32 and every chunk's
// CRC, and prints the number of filtered bytes.
const char* strictCheck = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    assert struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0] == zlib.crc32(kind + body)
    if kind == b'IDAT':
        idat += body
    pos += 12 + length
print(len(zlib.decompress(idat)))
)";

// The filtered bytes that Python's strict zlib found in `png`, -1 when it refused it.
qint64 strictlyInflatedBytes(const QByteArray& png)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("check.py"));
    const QString path = folder.filePath(QStringLiteral("checked.png"));
    QFile scriptFile(script);
    QFile file(path);
    if (!scriptFile.open(QIODevice::WriteOnly) || !file.open(QIODevice::WriteOnly))
        return -1;
    scriptFile.write(strictCheck);
    scriptFile.close();
    file.write(png);
    file.close();
    bool ok = false;
    // A generous limit: Python starts slowly on a machine busy with tests.
    const QByteArray out = TestEnvironment::runProgram(QStringLiteral("python3"), {script, path}, &ok, 60000);
    return ok ? out.trimmed().toLongLong() : -1;
}

}  // namespace

TEST(PngEncoder, JoinsItsStripsIntoOneValidStream)
{
    struct Case {
        int width, height, level, threads;
    };
    for (const Case& c : {Case{640, 1000, 1, 6}, Case{333, 777, 6, 8}, Case{50, 64, 1, 8}}) {
        const auto png = PngEncoder::encode(picture(c.width, c.height, false), c.level, c.threads);
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(strictlyInflatedBytes(*png), qint64(c.height) * (1 + 3 * c.width)) << c.width << "x" << c.height;
    }
}

// The cache's first write: a stored PNG made part by part. Every kind of
// picture reads back pixel for pixel, and the stream is strictly valid where
// it spans many stored blocks and several IDAT chunks.
TEST(PngEncoder, StoredPngStreamsEveryPictureBackExactly)
{
    struct Case {
        const char* name;
        QImage image;
        int colourType;
    };
    const QImage opaque = picture(700, 600, false);  // 1.26 MB of rows: two chunks, twenty blocks
    const Case cases[] = {
        {"three bytes a pixel", opaque.convertToFormat(QImage::Format_RGB888), 2},
        {"opaque", opaque, 2},
        {"straight alpha", picture(203, 411, true), 6},
        {"premultiplied alpha", picture(97, 300, true).convertToFormat(QImage::Format_ARGB32_Premultiplied), 6},
        {"gray", picture(64, 200, false).convertToFormat(QImage::Format_Grayscale8), 2},
        {"one pixel", picture(1, 1, false).convertToFormat(QImage::Format_RGB888), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray png;
        int parts = 0;
        ASSERT_TRUE(PngEncoder::encodeStored(c.image, [&](const char* data, qsizetype size) {
            png.append(data, size);
            ++parts;
            return true;
        }));
        EXPECT_EQ(colourType(png), c.colourType);
        const int sampleBytes = c.colourType == 2 ? 3 : 4;
        EXPECT_EQ(strictlyInflatedBytes(png), qint64(c.image.height()) * (1 + sampleBytes * c.image.width()));
        const QImage read = decode(png);
        ASSERT_EQ(read.size(), c.image.size());
        if (c.image.format() == QImage::Format_ARGB32_Premultiplied)
            EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32_Premultiplied), c.image);
        else
            EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), c.image.convertToFormat(QImage::Format_ARGB32));
        EXPECT_GE(parts, 3);  // never one whole-file buffer
    }

    // A sink that refuses (a full disk) ends the writing at once.
    int calls = 0;
    EXPECT_FALSE(PngEncoder::encodeStored(opaque, [&](const char*, qsizetype) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(PngEncoder::encodeStored(QImage(), [](const char*, qsizetype) { return true; }));
}

TEST(PngEncoder, RefusesAnEmptyPicture)
{
    EXPECT_FALSE(PngEncoder::encode(QImage()).has_value());
    EXPECT_TRUE(PngEncoder::isOpaque(picture(10, 10, false)));
    EXPECT_FALSE(PngEncoder::isOpaque(picture(10, 10, true)));
}
