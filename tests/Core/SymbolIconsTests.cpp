#include "Core/SymbolIcons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QImage picture(const QIcon& icon, int side, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(side, side), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

int inkedPixels(const QImage& image, const QRect& area)
{
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return inked;
}

// The opaque pixel nearest to pure colour: the drawing's ink.
QColor strongestInk(const QImage& image)
{
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                best = image.pixel(x, y);
    return QColor::fromRgba(best);
}

}  // namespace

// Menus, toolbars, the lock badge and the welcome window each ask for their own
// size; every one gets a drawn picture of exactly that size, and nothing is
// ever drawn larger than the largest size a window may pick.
TEST(SymbolIcons, DrawsEachSymbolAtTheSizeAskedFor)
{
    const QIcon pencil = SymbolIcons::icon(QStringLiteral("pencil"));
    ASSERT_FALSE(pencil.isNull());
    const struct {
        int asked;
        int drawn;
    } cases[] = {{16, 16}, {24, 24}, {26, 26}, {32, 32}, {100, 100}, {256, 256}, {400, 256}};
    for (const auto& c : cases) {
        const QImage image = picture(pencil, c.asked);
        EXPECT_EQ(image.size(), QSize(c.drawn, c.drawn)) << c.asked;
        EXPECT_GT(inkedPixels(image, image.rect()), c.drawn) << "a blank square at " << c.asked;
        EXPECT_EQ(pencil.actualSize(QSize(c.asked, c.asked)), QSize(c.drawn, c.drawn)) << c.asked;
    }
    // Window icons (the taskbar's) are built from the sizes the icon offers.
    const QList<QSize> offered = pencil.availableSizes();
    EXPECT_TRUE(offered.contains(QSize(16, 16)));
    EXPECT_TRUE(offered.contains(QSize(256, 256)));

    // Painted through QIcon::paint, as item views and buttons do.
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    pencil.paint(&painter, QRect(4, 4, 32, 32));
    painter.end();
    EXPECT_GT(inkedPixels(canvas, QRect(4, 4, 32, 32)), 32);
    EXPECT_EQ(inkedPixels(canvas, QRect(0, 0, 40, 4)), 0);
}

TEST(SymbolIcons, TintsChecksAndGreysThePicture)
{
    // A tint replaces the ink.
    const QColor ink = strongestInk(picture(SymbolIcons::icon(QStringLiteral("pencil")), 64));
    const QColor white = strongestInk(picture(SymbolIcons::icon(QStringLiteral("pencil"), Qt::white), 64));
    EXPECT_EQ(ink, QColor(0x50, 0x50, 0x50));
    EXPECT_EQ(white, QColor(Qt::white));

    // A checked item's picture carries a badge in its lower right corner; an
    // unchecked one is the plain symbol.
    for (int side : {16, 32, 48}) {
        const QImage plain = picture(SymbolIcons::icon(QStringLiteral("keyboard")), side);
        const QImage unchecked = picture(SymbolIcons::checkable(QStringLiteral("keyboard"), false), side);
        const QImage checked = picture(SymbolIcons::checkable(QStringLiteral("keyboard"), true), side);
        EXPECT_EQ(unchecked, plain) << side;
        ASSERT_EQ(checked.size(), QSize(side, side));
        const QRect corner(side * 2 / 3, side * 2 / 3, side / 3, side / 3);
        EXPECT_GT(inkedPixels(checked, corner), inkedPixels(plain, corner)) << side;
        EXPECT_EQ(checked.copy(0, 0, side / 3, side / 3), plain.copy(0, 0, side / 3, side / 3)) << side;
    }

    // A disabled menu item shows the style's disabled look of the same drawing.
    const QIcon gear = SymbolIcons::icon(QStringLiteral("gear"));
    const QImage normal = picture(gear, 16);
    const QImage disabled = picture(gear, 16, QIcon::Disabled);
    EXPECT_EQ(disabled.size(), normal.size());
    EXPECT_NE(disabled, normal);
    EXPECT_GT(inkedPixels(disabled, disabled.rect()), 0);
}

TEST(SymbolIcons, NoDrawingMeansANullIcon)
{
    EXPECT_TRUE(SymbolIcons::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_TRUE(SymbolIcons::checkable(QStringLiteral("no.such.symbol"), true).isNull());
    EXPECT_FALSE(SymbolIcons::appIcon().isNull());
    EXPECT_EQ(SymbolIcons::appIcon().pixmap(100, 100).size(), QSize(100, 100));
}

// The icon every window sends to the X server as it is made: drawn (not
// blank) at the sizes title bars and switchers use, and no larger, since
// each size offered is sent again for every window.
TEST(SymbolIcons, TheWindowIconOffersTheWindowManagersSizesOnly)
{
    const QIcon icon = SymbolIcons::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 32, 64})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    for (const QSize& size : sizes) {
        EXPECT_LE(size.width(), 128);
        const QImage picture = icon.pixmap(size).toImage();
        EXPECT_GT(inkedPixels(picture, picture.rect()), 0) << size.width();
    }
}
