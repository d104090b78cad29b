// Image, rectangle, date and folder-size conveniences.
#include "Core/DateText.h"
#include "Core/FileSize.h"
#include "Core/ImageConversion.h"
#include "Core/RectExtensions.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

TEST(ImageConversion, KeepsPixelsAndScaleAndRefusesNullImages)
{
    // Seven RGB888 pixels take 21 bytes, which QImage pads to 24 per row, so a copy that ignores
    // the padding would shift the pixels.
    QImage image = TestEnvironment::patternImage(7, 5).convertToFormat(QImage::Format_RGB888);
    image.setDevicePixelRatio(2.0);
    const auto bitmap = ImageConversion::bitmapImage(image);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(7, 5));
    EXPECT_EQ(bitmap->devicePixelRatio(), 2.0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(bitmap->pixel(x, y), image.pixel(x, y)) << x << "," << y;

    EXPECT_FALSE(ImageConversion::bitmapImage(QImage()));
    EXPECT_FALSE(ImageConversion::bitmapImage(QPixmap()));
}

TEST(RectExtensions, CenterAndScaledKeepTheOrigin)
{
    EXPECT_EQ(RectExtensions::center(QRectF(10, 20, 100, 50)), QPointF(60, 45));
    EXPECT_EQ(RectExtensions::scaled(QRectF(10, 20, 100, 50), 1.5), QRectF(10, 20, 150, 75));
    // A negative width counts by its size: -100 times 2 gives 200. The origin stays at 10 and does
    // not move to the left edge at -90.
    EXPECT_EQ(RectExtensions::scaled(QRectF(10, 20, -100, 50), 2), QRectF(10, 20, 200, 100));
}

TEST(DateText, IsoIsUtcWholeSecondsAndFileNamesAreLocal)
{
    // The zone is one hour ahead of UTC, so 05:06:07.890 becomes 04:06:07Z, with the milliseconds
    // dropped and not rounded up to 08.
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7, 890), QTimeZone(3600));
    EXPECT_EQ(DateText::iso8601String(date), "2026-03-04T04:06:07Z");
    // File names read the user's clock: 04:06 UTC is 09:36 in India (no
    // daylight saving there, so the answer holds all year).
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    EXPECT_EQ(DateText::filenameSafeString(date), "20260304-093607");
    // TZ is removed again if it was not set before, so later tests see the zone they started with.
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    tzset();
}

TEST(FileSize, CountsEveryFileBelowTheFolderOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Files are closed at the end of each call, so their sizes are final before the folder is
    // measured.
    auto write = [&](const QString& relative, int bytes) {
        QFile file(dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    write("one", 10);
    write(".hidden", 20);
    write("a/two", 300);
    write("a/b/three", 4000);
    // A link to a file already counted must not count it twice.
    ASSERT_TRUE(QFile::link(dir.filePath("a/b/three"), dir.filePath("link")));

    // 10 + 20 + 300 + 4000: hidden and nested files count, and the link adds neither its target's
    // size nor its own.
    EXPECT_EQ(FileSize::sizeOfDirectory(dir.path()), 4330);
    // A missing folder counts as empty and is not an error.
    EXPECT_EQ(FileSize::sizeOfDirectory(dir.filePath("missing")), 0);
}
