// The distance loop below is the hot spot of the first frame after a zoom;
// it only vectorises with the full optimiser.
#pragma GCC optimize("O3", "no-math-errno", "no-trapping-math", "finite-math-only", "fp-contract=off")

#include "Annotation/StrokeBandRenderer.h"

#include <QPainter>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <numeric>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Platform/PathFlattening.h"
#include "Platform/ShapeLayer.h"
#include "Platform/ThreadPoolUse.h"

namespace {

// As the shape layer: a line whose bitmap would be larger is drawn by
// QPainter's stroker, which this class does not copy.
constexpr qint64 kMaxRasterPixels = 8'000'000;
constexpr float kFar = 1e30f;

// Consecutive segments of a line searched together over the box they
// reach, so each row of the box is walked once for all of them: with lines
// flattened to a tenth of a pixel the segments are about a pixel long, and
// walking each one's own box would go over every row many times.
constexpr int kChunk = 2;

struct Chunk {
    // Per segment, the shape layer's own arithmetic: start, direction and
    // 1 / length squared (0 for a point). A short chunk repeats its last
    // segment, which changes no minimum.
    float ax[kChunk], ay[kChunk], dx[kChunk], dy[kChunk], inverse[kChunk];
    int top, bottom, left, right;  // the box, raster space
};

// One stroke layer ready to draw: its chunks in raster space (device pixels
// without the translation) and where that space lies in the image.
struct Line {
    std::vector<Chunk> chunks;
    QRect area;
    QPoint offset;
    double halfWidth = 0;
    QRgb color = 0;  // premultiplied
    double opacity = 1;
    bool visible = false;
};

void addChunks(const QPolygonF& polygon, double halfWidth, const QRect& area, std::vector<Chunk>& out)
{
    // As the shape layer: a segment reaches its box widened by half the
    // width and a pixel.
    const double reach = halfWidth + 1.0;
    const qsizetype segments = polygon.size() - 1;
    for (qsizetype start = 0; start < segments; start += kChunk) {
        Chunk chunk{};
        double minX = polygon.at(start).x(), maxX = minX, minY = polygon.at(start).y(), maxY = minY;
        for (int k = 0; k < kChunk; ++k) {
            const qsizetype i = std::min(start + k, segments - 1);
            const QPointF a = polygon.at(i);
            const QPointF b = polygon.at(i + 1);
            chunk.ax[k] = float(a.x());
            chunk.ay[k] = float(a.y());
            chunk.dx[k] = float(b.x() - a.x());
            chunk.dy[k] = float(b.y() - a.y());
            const float lengthSquared = chunk.dx[k] * chunk.dx[k] + chunk.dy[k] * chunk.dy[k];
            chunk.inverse[k] = lengthSquared > 0 ? 1.0f / lengthSquared : 0.0f;
            minX = std::min({minX, a.x(), b.x()});
            maxX = std::max({maxX, a.x(), b.x()});
            minY = std::min({minY, a.y(), b.y()});
            maxY = std::max({maxY, a.y(), b.y()});
        }
        chunk.left = std::max(area.left(), int(std::floor(minX - reach)));
        chunk.right = std::min(area.right(), int(std::ceil(maxX + reach)));
        chunk.top = std::max(area.top(), int(std::floor(minY - reach)));
        chunk.bottom = std::min(area.bottom(), int(std::ceil(maxY + reach)));
        if (chunk.left <= chunk.right && chunk.top <= chunk.bottom)
            out.push_back(chunk);
    }
}

QTransform layerWorld(const Layer& layer, const QTransform& world)
{
    return layer.transformToSuperlayer() * world;
}

bool prepare(const Layer& layer, const QTransform& world, Line& line)
{
    if (layer.isHidden() || layer.opacity() <= 0)
        return true;
    const auto& shape = static_cast<const ShapeLayer&>(layer);
    if (shape.path().isEmpty())
        return true;
    const QTransform own = layerWorld(layer, world);
    const QTransform scaleOnly(own.m11(), 0, 0, own.m22(), 0, 0);
    line.halfWidth = shape.lineWidth() * std::sqrt(std::abs(own.m11() * own.m22())) / 2;
    const QList<QPolygonF> polygons = PathFlattening::flattened(shape.path(), scaleOnly);
    QRectF extent;
    qsizetype points = 0;
    for (const QPolygonF& polygon : polygons) {
        extent = extent.united(polygon.boundingRect());
        points += polygon.size();
    }
    const double pad = line.halfWidth + 1;
    extent.adjust(-pad, -pad, pad, pad);
    line.area = QRect(QPoint(int(std::floor(extent.left())), int(std::floor(extent.top()))),
                      QPoint(int(std::ceil(extent.right())), int(std::ceil(extent.bottom()))));
    if (line.area.isEmpty() || qint64(line.area.width()) * line.area.height() > kMaxRasterPixels)
        return false;
    line.chunks.reserve(std::size_t(points / kChunk + polygons.size()));
    for (const QPolygonF& polygon : polygons)
        addChunks(polygon, line.halfWidth, line.area, line.chunks);
    line.offset = QPoint(qRound(own.dx()), qRound(own.dy()));
    line.color = qPremultiply(shape.strokeColor().rgba());
    line.opacity = std::clamp(layer.opacity(), 0.0, 1.0);
    line.visible = true;
    return true;
}

// Pixels searched as one vector.
constexpr int kRun = 8;

// The nearest of a chunk's segments to each pixel of the columns `first` to
// `last` of `rows` rows, kept where nearer than before. Squared distances,
// as the coverage follows from the nearest one alone; the arithmetic per
// segment is the shape layer's. `row` is the first row, shifted so that
// column x is row[x]; `stride` steps a row. Built twice, for machines with
// and without wide vectors.
__attribute__((target_clones("avx512f", "avx2", "default"))) void nearestInBox(float* row, std::ptrdiff_t stride, int rows,
                                                                       float firstCentreY, int first, int last,
                                                                       const Chunk& chunk)
{
    float ax[kChunk], ay[kChunk], dx[kChunk], dy[kChunk], inverse[kChunk];
    for (int k = 0; k < kChunk; ++k) {
        ax[k] = chunk.ax[k];
        ay[k] = chunk.ay[k];
        dx[k] = chunk.dx[k];
        dy[k] = chunk.dy[k];
        inverse[k] = chunk.inverse[k];
    }
    for (int r = 0; r < rows; ++r, row += stride) {
        float py[kChunk];
        for (int k = 0; k < kChunk; ++k)
            py[k] = (firstCentreY + float(r)) - ay[k];
        float* __restrict out = row;
        for (int x = first; x <= last; ++x) {
            float nearest = out[x];
            for (int k = 0; k < kChunk; ++k) {
                const float px = float(x) + 0.5f - ax[k];
                const float t = std::fmin(std::fmax((px * dx[k] + py[k] * dy[k]) * inverse[k], 0.0f), 1.0f);
                const float ex = px - t * dx[k];
                const float ey = py[k] - t * dy[k];
                nearest = std::fmin(nearest, ex * ex + ey * ey);
            }
            out[x] = nearest;
        }
    }
}

// Coverage from the nearest distance, tinted: the shape layer's rounding.
// Four at a time where the processor has the instructions (the compiler
// keeps sqrt's error reporting and will not vectorise it itself); the same
// correctly rounded square roots and truncations as the one-by-one loop.
void tintRun(QRgb* out, const float* in, int width, float edge, float a, float r, float g, float b)
{
    int x = 0;
#ifdef __SSE2__
    const __m128 edges = _mm_set1_ps(edge), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f),
                 half = _mm_set1_ps(0.5f);
    const __m128 alpha = _mm_set1_ps(a), red = _mm_set1_ps(r), green = _mm_set1_ps(g), blue = _mm_set1_ps(b);
    for (; x + 4 <= width; x += 4) {
        const __m128 c = _mm_min_ps(_mm_max_ps(_mm_sub_ps(edges, _mm_sqrt_ps(_mm_loadu_ps(in + x))), zero), one);
        const auto channel = [&](__m128 value, int shift) {
            return _mm_slli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(value, c), half)), shift);
        };
        const __m128i pixels = _mm_or_si128(_mm_or_si128(channel(alpha, 24), channel(red, 16)),
                                            _mm_or_si128(channel(green, 8), channel(blue, 0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixels);
    }
#endif
    for (; x < width; ++x) {
        const float c = std::fmin(std::fmax(edge - std::sqrt(in[x]), 0.0f), 1.0f);
        // No coverage rounds every channel to 0, so no branch is needed.
        out[x] = (quint32(int(a * c + 0.5f)) << 24) | (quint32(int(r * c + 0.5f)) << 16)
                 | (quint32(int(g * c + 0.5f)) << 8) | quint32(int(b * c + 0.5f));
    }
}

// The squared distances of the pixels of `window` (raster space) to the
// nearest segment of a line, and the run of each row that was searched.
class DistanceField {
public:
    explicit DistanceField(QRect window, std::vector<float>& storage)
        : m_window(window), m_values(storage), m_first(std::size_t(window.height()), window.right() + 1),
          m_last(std::size_t(window.height()), window.left() - 1)
    {
        m_values.assign(std::size_t(window.width()) * std::size_t(window.height()), kFar);
    }

    void add(const Chunk& chunk)
    {
        const int firstRow = std::max(m_window.top(), chunk.top);
        const int lastRow = std::min(m_window.bottom(), chunk.bottom);
        int first = std::max(m_window.left(), chunk.left);
        int last = std::min(m_window.right(), chunk.right);
        if (first > last)
            return;
        // Whole vectors only: a few more pixels searched cost less than the
        // one-by-one tail, and a distance found there is as true as any.
        const int extra = (kRun - (last - first + 1) % kRun) % kRun;
        const int wanted = last + extra;
        last = std::min(m_window.right(), wanted);
        first = std::max(m_window.left(), first - (wanted - last));
        if (firstRow > lastRow)
            return;
        for (int y = firstRow; y <= lastRow; ++y) {
            const std::size_t index = std::size_t(y - m_window.top());
            m_first[index] = std::min(m_first[index], first);
            m_last[index] = std::max(m_last[index], last);
        }
        float* row = m_values.data() + std::ptrdiff_t(firstRow - m_window.top()) * m_window.width() - m_window.left();
        nearestInBox(row, m_window.width(), lastRow - firstRow + 1, float(firstRow) + 0.5f, first, last, chunk);
    }

    // The coverage tinted with `color` (premultiplied) into `out`; only the
    // searched run of each row, the rest of the box is far from the line.
    void tint(QRgb color, double halfWidth, QImage& out) const
    {
        const float edge = float(halfWidth) + 0.5f;
        for (int y = 0; y < m_window.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            const int first = m_first[std::size_t(y)] - m_window.left();
            const int last = m_last[std::size_t(y)] - m_window.left();
            if (first > last) {
                std::fill(line, line + m_window.width(), QRgb(0));
                continue;
            }
            std::fill(line, line + first, QRgb(0));
            tintRun(line + first, m_values.data() + std::ptrdiff_t(y) * m_window.width() + first, last - first + 1,
                    edge, float(qAlpha(color)), float(qRed(color)), float(qGreen(color)), float(qBlue(color)));
            std::fill(line + last + 1, line + m_window.width(), QRgb(0));
        }
    }

private:
    QRect m_window;
    std::vector<float>& m_values;
    std::vector<int> m_first, m_last;  // the run searched in each row
};

void renderBand(uchar* bits, qsizetype bytesPerLine, QSize size, int firstRow, int lastRow,
                const std::vector<Line>& lines)
{
    QImage band(bits + firstRow * bytesPerLine, size.width(), lastRow - firstRow + 1, bytesPerLine,
                QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&band);
    std::vector<float> storage;
    const QRect rows(0, firstRow, size.width(), lastRow - firstRow + 1);
    for (const Line& line : lines) {
        if (!line.visible)
            continue;
        const QRect reached = line.area.translated(line.offset).intersected(rows);
        if (reached.isEmpty())
            continue;
        const QRect window = reached.translated(-line.offset);
        DistanceField field(window, storage);
        for (const Chunk& chunk : line.chunks) {
            if (chunk.bottom >= window.top() && chunk.top <= window.bottom())
                field.add(chunk);
        }
        QImage tinted(reached.size(), QImage::Format_ARGB32_Premultiplied);
        if (tinted.isNull())
            continue;
        field.tint(line.color, line.halfWidth, tinted);
        painter.setOpacity(line.opacity);
        painter.drawImage(reached.topLeft() - QPoint(0, firstRow), tinted);
    }
}

}  // namespace

bool StrokeBandRenderer::accepts(const Layer& layer, const QTransform& world)
{
    const auto* shape = dynamic_cast<const ShapeLayer*>(&layer);
    if (!shape)
        return false;
    if (layer.isHidden() || layer.opacity() <= 0)
        return true;
    // Anything a layer paints besides its line goes the usual way.
    const bool shadow = layer.shadowOpacity() > 0 && layer.shadowColor().alpha() > 0;
    const bool background = layer.backgroundColor().isValid() && layer.backgroundColor().alpha() > 0;
    const bool border = layer.borderWidth() > 0 && layer.borderColor().isValid();
    if (layer.isDesaturated() || shadow || background || border || layer.masksToBounds()
        || !layer.contents().isNull() || !layer.sublayers().empty()
        || layer.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // An empty line draws nothing; any other must be one the shape layer
    // itself would draw with its coverage rasteriser.
    return shape->path().isEmpty() || shape->rasterizable(layerWorld(layer, world));
}

bool StrokeBandRenderer::accepts(const std::vector<const Layer*>& layers, const QTransform& world)
{
    return std::all_of(layers.begin(), layers.end(), [&world](const Layer* layer) { return accepts(*layer, world); });
}

int StrokeBandRenderer::bandHeightFor(int imageHeight)
{
    const int bands = 4 * std::max(1, QThread::idealThreadCount());
    return std::clamp((imageHeight + bands - 1) / bands, 16, 256);
}

bool StrokeBandRenderer::render(QImage& image, const std::vector<const Layer*>& layers, const QTransform& world,
                                int bandHeight, bool parallel)
{
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied || image.devicePixelRatio() != 1.0
        || bandHeight <= 0 || !accepts(layers, world))
        return false;
    parallel = parallel && ThreadPoolUse::allowedHere();

    std::vector<Line> lines(layers.size());
    std::vector<std::size_t> indices(layers.size());
    std::iota(indices.begin(), indices.end(), std::size_t(0));
    std::vector<char> ok(layers.size(), 1);
    const auto prepareOne = [&](std::size_t i) { ok[i] = prepare(*layers[i], world, lines[i]) ? 1 : 0; };
    if (parallel)
        QtConcurrent::blockingMap(indices, prepareOne);
    else
        std::for_each(indices.begin(), indices.end(), prepareOne);
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return false;

    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const QSize size = image.size();
    std::vector<int> bands;
    for (int row = 0; row < size.height(); row += bandHeight)
        bands.push_back(row);
    const auto renderOne = [&](int firstRow) {
        renderBand(bits, bytesPerLine, size, firstRow, std::min(firstRow + bandHeight, size.height()) - 1, lines);
    };
    if (parallel && bands.size() > 1)
        QtConcurrent::blockingMap(bands, renderOne);
    else
        std::for_each(bands.begin(), bands.end(), renderOne);
    return true;
}
