/*
 * Checks layers whose y axis points up, from frame geometry and ownership to painted pixels, and
 * the Gaussian blur on its own. The drawing tests build a small tree under a root layer, turn it
 * into a QImage with renderToImage and probe points through pixelAtLayerPoint, which has to be
 * given the scale used for the render. Exact colours are expected inside flat areas, while blends
 * and edges get a tolerance. The last test changes the limit of the process-wide thread pool and
 * puts it back.
 */
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "Platform/GaussianBlur.h"
#include "Platform/ImageLayer.h"
#include "Platform/Layer.h"
#include "Platform/ShapeLayer.h"
#include "Platform/TextLayer.h"

namespace {

// Image rows count from the top; layer y counts from the bottom.
QColor pixelAtLayerPoint(const QImage& image, double x, double y, double scale = 1)
{
    // At scale 2 a layer 50 high gives 100 rows, so layer y 5 is row 100 - 1 - 10 = 89. A y equal
    // to the layer's height would give row -1, outside the image.
    return image.pixelColor(int(x * scale), image.height() - 1 - int(y * scale));
}

TEST(Layer, FrameIsTheBoundingBoxOfTheTransformedBoundsAboutTheAnchor)
{
    Layer layer;
    // The anchor starts at the centre, so the position is 10 + 200 / 2 = 110 and 20 + 100 / 2 =
    // 70.
    layer.setFrame(QRectF(10, 20, 200, 100));
    EXPECT_EQ(layer.bounds(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(layer.position(), QPointF(110, 70));

    layer.setTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(layer.frame(), QRectF(-90, -30, 400, 200));  // grows about its centre

    // A new transform replaces the one before: added to the scale of 2, the frame would still be
    // 400 wide.
    layer.setTransform(QTransform::fromScale(-1, 1));  // a mirror stays in place
    EXPECT_EQ(layer.frame(), QRectF(10, 20, 200, 100));

    layer.setTransform(QTransform().rotate(90));
    EXPECT_NEAR(layer.frame().width(), 100, 1e-9);
    EXPECT_NEAR(layer.frame().height(), 200, 1e-9);
    EXPECT_NEAR(layer.frame().center().x(), 110, 1e-9);

    Layer anchored;
    anchored.setAnchorPoint(QPointF(0, 0));
    anchored.setFrame(QRectF(5, 5, 10, 10));
    anchored.setTransform(QTransform::fromScale(3, 3));
    EXPECT_EQ(anchored.frame(), QRectF(5, 5, 30, 30));  // grows from its corner
}

TEST(Layer, SublayersMoveBetweenParentsAndKeepTheirOrder)
{
    auto root = std::make_shared<Layer>();
    auto other = std::make_shared<Layer>();
    auto a = std::make_shared<Layer>();
    auto b = std::make_shared<Layer>();
    root->addSublayer(a);
    root->addSublayer(b);
    root->addSublayer(a);  // re-adding moves it on top
    ASSERT_EQ(root->sublayers().size(), 2u);
    EXPECT_EQ(root->sublayers()[0], b);
    EXPECT_EQ(root->sublayers()[1], a);

    // Nothing takes b out of the root first; adding it to a second parent has to do that, or it
    // would have two.
    other->addSublayer(b);
    EXPECT_EQ(root->sublayers().size(), 1u);
    EXPECT_EQ(b->superlayer(), other.get());

    // Once the test drops its own pointer, the root's list is the one owner left. The expired weak
    // pointer then shows that removal let the layer go and did not merely unlink it.
    std::weak_ptr<Layer> watch = a;
    a.reset();
    root->sublayers().front()->removeFromSuperlayer();  // the last reference goes with it
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(root->sublayers().empty());
}

TEST(Layer, RendersUprightWithPositionOpacityHiddenAndClipping)
{
    auto root = std::make_shared<Layer>();
    root->setFrame(QRectF(0, 0, 100, 50));
    root->setBackgroundColor(Qt::white);
    root->setMasksToBounds(true);

    auto lowerLeft = std::make_shared<Layer>();  // y up: this sits at the bottom
    lowerLeft->setFrame(QRectF(0, 0, 20, 10));
    lowerLeft->setBackgroundColor(Qt::red);
    root->addSublayer(lowerLeft);

    auto half = std::make_shared<Layer>();
    half->setFrame(QRectF(50, 20, 20, 20));
    half->setBackgroundColor(Qt::blue);
    half->setOpacity(0.5);
    root->addSublayer(half);

    auto hidden = std::make_shared<Layer>();
    // The strip covers the root's full height from x 80 to 100, so white at (85, 10) shows that it
    // was left out.
    hidden->setFrame(QRectF(80, 0, 20, 50));
    hidden->setBackgroundColor(Qt::green);
    hidden->setHidden(true);
    root->addSublayer(hidden);

    auto overflowing = std::make_shared<Layer>();
    overflowing->setFrame(QRectF(90, 40, 40, 40));
    overflowing->setBackgroundColor(Qt::black);
    root->addSublayer(overflowing);

    const QImage image = root->renderToImage(2);
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(pixelAtLayerPoint(image, 5, 5, 2), QColor(Qt::red));
    // Row 5 at scale 2 is layer y 47. In a picture drawn upside down it would fall in the red box,
    // which fills y 0 to 10.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));  // the image's top row is the layer's top
    const QColor blended = pixelAtLayerPoint(image, 60, 30, 2);
    EXPECT_NEAR(blended.red(), 128, 2);
    EXPECT_NEAR(blended.blue(), 255, 1);
    EXPECT_EQ(pixelAtLayerPoint(image, 85, 10, 2), QColor(Qt::white));
    EXPECT_EQ(pixelAtLayerPoint(image, 95, 45, 2), QColor(Qt::black));
    EXPECT_TRUE(Layer().renderToImage(2).isNull());
}

TEST(Layer, TransformedSublayerPaintsWhereItsFrameSays)
{
    auto root = std::make_shared<Layer>();
    root->setFrame(QRectF(0, 0, 100, 100));
    auto box = std::make_shared<Layer>();
    box->setFrame(QRectF(40, 40, 20, 20));
    box->setBackgroundColor(Qt::red);
    // About its centre (50, 50) the box grows from 40..60 to 30..70, so 32 and 68 are red only if
    // the transform was applied, and 28 lies just outside.
    box->setTransform(QTransform::fromScale(2, 2));
    root->addSublayer(box);
    const QImage image = root->renderToImage(1);
    EXPECT_EQ(pixelAtLayerPoint(image, 32, 32), QColor(Qt::red));
    EXPECT_EQ(pixelAtLayerPoint(image, 68, 68), QColor(Qt::red));
    EXPECT_EQ(pixelAtLayerPoint(image, 28, 50).alpha(), 0);
}

TEST(Layer, ShapeTextAndImageLayersDrawTheirContent)
{
    auto root = std::make_shared<Layer>();
    root->setFrame(QRectF(0, 0, 200, 100));
    root->setBackgroundColor(Qt::white);

    auto shape = std::make_shared<ShapeLayer>();
    shape->setFrame(root->bounds());
    QPainterPath line;
    line.moveTo(10, 10);
    line.lineTo(60, 10);
    shape->setPath(line);
    shape->setFillColor(QColor());
    shape->setStrokeColor(Qt::blue);
    // Half the width falls on each side of y 10, covering 7 to 13, so the probe at y 15 is clear
    // of it.
    shape->setLineWidth(6);
    root->addSublayer(shape);

    // A new QImage holds uninitialised pixels, so all four are set. Stretched to 40 by 40, the red
    // row fills layer y 70 to 90 and the green one 50 to 70.
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.setPixelColor(0, 0, Qt::red);  // top-left
    picture.setPixelColor(1, 0, Qt::red);
    picture.setPixelColor(0, 1, Qt::green);
    picture.setPixelColor(1, 1, Qt::green);
    auto image = std::make_shared<ImageLayer>();
    image->setFrame(QRectF(150, 50, 40, 40));
    image->setImage(picture);
    root->addSublayer(image);

    auto text = std::make_shared<TextLayer>();
    text->setFrame(QRectF(10, 50, 120, 40));
    text->setText("MMMM");
    text->setFont(QFont(), 30);
    text->setForegroundColor(Qt::black);
    root->addSublayer(text);

    const QImage out = root->renderToImage(1);
    EXPECT_EQ(pixelAtLayerPoint(out, 30, 10), QColor(Qt::blue));
    EXPECT_EQ(pixelAtLayerPoint(out, 30, 15), QColor(Qt::white));
    EXPECT_EQ(pixelAtLayerPoint(out, 170, 80), QColor(Qt::red));  // upright: top row stays on top
    EXPECT_EQ(pixelAtLayerPoint(out, 170, 52), QColor(Qt::green));
    int dark = 0;
    int darkBelowBox = 0;
    for (int y = 0; y < 80; ++y) {  // layer y from 20 up, clear of the line
        for (int x = 10; x < 130; ++x) {
            // Layer y is 99 - y here: row 49 is y 50, the lowest in the text's box, and row 50
            // already counts as below it. The limit of 100 passes over the pale rims of
            // antialiased letters.
            if (qGray(out.pixel(x, y)) < 100)
                (out.height() - 1 - y >= 50 ? dark : darkBelowBox)++;
        }
    }
    EXPECT_GT(dark, 100);        // the text is drawn inside its box
    EXPECT_EQ(darkBelowBox, 0);  // and nowhere else
}

// Round-capped lines are drawn by our own rasteriser; it must agree with
// QPainter's stroker, at any scale and for every kind of subpath.
TEST(ShapeLayer, RasterisedLinesMatchQPaintersStroke)
{
    QPainterPath path;
    path.moveTo(10, 10);
    path.quadTo(40, 80, 90, 30);
    path.lineTo(140, 60);
    path.moveTo(160, 20);
    path.lineTo(160.001, 20);  // a piece too short to see shows as a dot
    path.addEllipse(QRectF(170, 70, 8, 8));
    for (double scale : {1.0, 2.0}) {
        // The bool serves as the index: images[0] is drawn with rasterising off, images[1] with it
        // on, from trees that are otherwise alike.
        QImage images[2];
        for (bool rasterise : {false, true}) {
            auto root = std::make_shared<Layer>();
            root->setFrame(QRectF(0, 0, 200, 100));
            root->setBackgroundColor(Qt::white);
            auto line = std::make_shared<ShapeLayer>();
            line->setFrame(root->bounds());
            line->setPath(path);
            line->setFillColor(QColor());
            line->setStrokeColor(QColor(200, 0, 100));
            line->setLineWidth(8);
            line->setLineCap(Qt::RoundCap);
            line->setLineJoin(Qt::RoundJoin);
            line->setShouldRasterize(rasterise);
            root->addSublayer(line);
            images[rasterise] = root->renderToImage(scale);
        }
        int inked = 0, differing = 0;
        for (int y = 0; y < images[0].height(); ++y) {
            for (int x = 0; x < images[0].width(); ++x) {
                const QRgb a = images[0].pixel(x, y), b = images[1].pixel(x, y);
                // The ink has green 0 and the paper 255, so green measures cover: below 128 a
                // pixel is more than half inked.
                inked += qGreen(a) < 128;
                differing += std::abs(qGreen(a) - qGreen(b)) > 64;  // beyond edge antialiasing
            }
        }
        EXPECT_GT(inked, 1000 * scale * scale) << scale;
        EXPECT_LT(differing, inked / 50) << scale;
        // The dot: a disc of the line width around (160, 20).
        EXPECT_EQ(pixelAtLayerPoint(images[1], 160, 20, scale), QColor(200, 0, 100)) << scale;
        // The circle of diameter 8 stroked 8 wide fills a disc of diameter 16.
        EXPECT_EQ(pixelAtLayerPoint(images[1], 174, 74, scale), QColor(200, 0, 100)) << scale;
        // This point is 6 above the centre (174, 74), outside the circle's own radius of 4 but
        // inside the stroke's outer radius of 8.
        EXPECT_EQ(pixelAtLayerPoint(images[1], 174, 80, scale), QColor(200, 0, 100)) << scale;
    }
}

TEST(Layer, ShadowFallsOffsetAndSoft)
{
    auto root = std::make_shared<Layer>();
    root->setFrame(QRectF(0, 0, 100, 100));
    root->setBackgroundColor(Qt::white);
    auto card = std::make_shared<Layer>();
    card->setFrame(QRectF(30, 30, 40, 40));
    card->setBackgroundColor(Qt::white);
    card->setShadowOpacity(1);
    // Moved down by 10, the shadow spans y 20 to 60. The probe at 25 is 5 inside it and below the
    // card's edge at 30; the one at 75 is 15 above its top.
    card->setShadowOffset(QSizeF(0, -10));  // below, y up
    card->setShadowRadius(2);
    root->addSublayer(card);
    const QImage out = root->renderToImage(1);
    EXPECT_LT(qGray(pixelAtLayerPoint(out, 50, 25).rgb()), 128);   // under the card
    EXPECT_EQ(qGray(pixelAtLayerPoint(out, 50, 75).rgb()), 255);   // nothing above it
    EXPECT_EQ(pixelAtLayerPoint(out, 50, 50), QColor(Qt::white)); // the card itself
}

TEST(GaussianBlur, SpreadsAPointSymmetricallyAndKeepsFlatAreasFlat)
{
    QImage image(61, 61, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    image.setPixelColor(30, 30, Qt::white);
    const QImage out = GaussianBlur::blurred(image, 4);
    const int centre = qRed(out.pixel(30, 30));
    EXPECT_GT(centre, 0);
    EXPECT_LT(centre, 255);
    EXPECT_EQ(qRed(out.pixel(25, 30)), qRed(out.pixel(35, 30)));
    EXPECT_EQ(qRed(out.pixel(30, 25)), qRed(out.pixel(30, 35)));
    EXPECT_GT(qRed(out.pixel(27, 30)), qRed(out.pixel(24, 30)));
    EXPECT_EQ(qRed(out.pixel(0, 0)), 0);

    QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(200, 100, 50));
    // Clamp repeats the border outward, so equal colours are averaged with equal colours and must
    // come back exactly, with nothing lost to rounding.
    const QImage clamped = GaussianBlur::blurred(flat, 6, GaussianBlur::Edges::Clamp);
    for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)})
        EXPECT_EQ(clamped.pixelColor(p), QColor(200, 100, 50)) << p.x() << "," << p.y();
    const QImage faded = GaussianBlur::blurred(flat, 6, GaussianBlur::Edges::Transparent);
    EXPECT_LT(faded.pixelColor(0, 0).alpha(), 200);
    // Averaged over its own pixels only, a flat picture stays flat to its
    // corners, also with a radius larger than the picture.
    for (const double sigma : {6.0, 45.0}) {
        const QImage inside = GaussianBlur::blurred(flat, sigma, GaussianBlur::Edges::Inside);
        for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)})
            EXPECT_EQ(inside.pixelColor(p), QColor(200, 100, 50)) << sigma << " " << p.x() << "," << p.y();
    }
    // Nor does it repeat the edge: a bright first column weighs as much as
    // any other, where repeating it brightens the border more.
    QImage edged = flat;
    edged.fill(Qt::black);
    for (int y = 0; y < 30; ++y)
        edged.setPixelColor(0, y, Qt::white);
    // Under Clamp the white column also stands for everything to its left, about half the weight
    // at x 0. Inside counts it once, so the result is darker.
    EXPECT_LT(qRed(GaussianBlur::blurred(edged, 6, GaussianBlur::Edges::Inside).pixel(0, 15)),
              qRed(GaussianBlur::blurred(edged, 6, GaussianBlur::Edges::Clamp).pixel(0, 15)));
    // At 0.2 a neighbour weighs about exp(-12.5), some four millionths, too little to change an
    // 8-bit channel.
    EXPECT_EQ(GaussianBlur::blurred(image, 0.2), image);
}

// The blur runs in bands of rows and columns on the pooled threads; the
// picture must be the one a single pass makes, band edges included.
TEST(GaussianBlur, GivesTheSamePictureOnOneThreadAndOnMany)
{
    QImage noise(333, 211, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(11);
    // Random words can hold colours greater than their alpha, which the premultiplied format does
    // not allow, so qPremultiply scales them down.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qPremultiply(random.generate()));
    QThreadPool* pool = QThreadPool::globalInstance();
    // Later tests share this pool, so its limit is kept to be set back at the end. The check in
    // the loop is an EXPECT, which does not return early and skip that.
    const int threads = pool->maxThreadCount();
    for (const auto edges : {GaussianBlur::Edges::Clamp, GaussianBlur::Edges::Transparent, GaussianBlur::Edges::Inside}) {
        for (const double sigma : {1.0, 6.0, 45.0}) {
            pool->setMaxThreadCount(1);
            const QImage single = GaussianBlur::blurred(noise, sigma, edges);
            // At least 8, so that several threads are allowed on a machine with few cores too.
            pool->setMaxThreadCount(std::max(threads, 8));
            EXPECT_EQ(GaussianBlur::blurred(noise, sigma, edges), single) << "sigma " << sigma;
        }
    }
    pool->setMaxThreadCount(threads);
}

}  // namespace
