#include "Platform/TesseractTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Screens are about 96 dots per inch; telling Tesseract so keeps it from
// guessing (and from warning about a missing resolution on every call).
constexpr int screenResolution = 96;
// Each engine holds about 15 MB; past this many a page of text is read no
// faster, even where there are more processors.
constexpr int maximumEngines = 8;
// White border around each piece: the engine reads text poorly that touches
// the edge of its picture.
constexpr int pieceMargin = 8;

QImage toGray(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    // Transparent pixels of a capture are shown over the dark overlay; flatten
    // them onto white so that Tesseract sees text on a plain page.
    if (image.hasAlphaChannel()) {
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
        return flat.convertToFormat(QImage::Format_Grayscale8);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Tesseract runs parts of its network on OpenMP threads that spin while they
// wait. On a busy machine (several recognitions at once, a build running)
// those spinning threads starve each other and one recognition takes minutes
// instead of a fraction of a second. Where one piece is read alone, dynamic
// adjustment lets libgomp hand out only as many threads as there are idle
// processors. Where pieces are read on several threads at once, each keeps to
// itself: no nested team at all, because the network asks for a team of fixed
// size at every step of a line and, with dynamic adjustment, libgomp reads the
// load average for each of those thousands of steps. The settings belong to
// the calling thread, so they are made before every recognition; libgomp is
// already loaded with Tesseract, and is looked up rather than linked.
void letOpenMpAdjustToLoad(bool alone)
{
    using SetInt = void (*)(int);
    static const auto setDynamic = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"));
    static const auto setThreads = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    static const auto setLevels = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setLevels)
        setLevels(alone ? 1 : 0);
    if (setDynamic)
        setDynamic(alone || !setLevels ? 1 : 0);
    if (setThreads)
        setThreads(alone ? int(std::max(1u, std::thread::hardware_concurrency())) : 1);
}

// Pieces of up to this many lines balance the threads on a full screen of
// text without cutting a paragraph into single lines.
int linesPerPiece(int totalLines, int threads)
{
    return std::max(2, (totalLines + threads * 2 - 1) / (threads * 2));
}

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QString dataPath, QString language)
    : dataPath_(std::move(dataPath)), language_(std::move(language))
{
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    std::scoped_lock lock(mutex_);
    for (auto& engine : engines_)
        if (engine)
            engine->End();
}

QString TesseractTextRecognizer::prepare()
{
    std::scoped_lock lock(mutex_);
    return prepareLocked();
}

std::unique_ptr<tesseract::TessBaseAPI> TesseractTextRecognizer::loadEngine(QString* error) const
{
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Keep Tesseract's own chatter off our standard error.
    api->SetVariable("debug_file", "/dev/null");
    const QByteArray path = dataPath_.toLocal8Bit();
    const QByteArray lang = language_.toLocal8Bit();
    if (api->Init(path.constData(), lang.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        *error = QStringLiteral("text engine could not load ") + dataPath_ + u'/' + language_
            + QStringLiteral(".traineddata");
        return nullptr;
    }
    return api;
}

QString TesseractTextRecognizer::prepareLocked()
{
    if (prepared_)
        return prepareError_;
    prepared_ = true;
    const QString model = dataPath_ + u'/' + language_ + QStringLiteral(".traineddata");
    if (!QFileInfo::exists(model)) {
        prepareError_ = QStringLiteral("text model not found: ") + model;
        return prepareError_;
    }
    auto engine = loadEngine(&prepareError_);
    if (!engine)
        return prepareError_;
    engines_.push_back(std::move(engine));
    return {};
}

tesseract::TessBaseAPI* TesseractTextRecognizer::engineLocked(std::size_t index)
{
    // Filled on first use by the thread that reads with it, so engines load
    // side by side, and only as many as a picture's pieces keep busy.
    if (!engines_[index]) {
        QString error;
        engines_[index] = loadEngine(&error);
    }
    return engines_[index].get();
}

int TesseractTextRecognizer::engineLimit()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, maximumEngines);
}

double TesseractTextRecognizer::upscaleFactor(int medianLineHeight)
{
    if (medianLineHeight <= 0 || medianLineHeight >= smallTextLineHeight)
        return 1;
    return std::min(3.0, double(smallTextLineHeight) / medianLineHeight);
}

namespace {

// One pass of square erosion (a pixel stays set where its whole window is
// set) or dilation (set where any pixel of the window is), through a
// summed-area table; windows are cut at the picture's edges.
void morph(std::vector<quint8>& mask, int width, int height, int reach, bool erode)
{
    const std::size_t stride = std::size_t(width) + 1;
    std::vector<quint32> sums(stride * std::size_t(height + 1), 0);
    for (int y = 0; y < height; ++y) {
        const quint8* line = mask.data() + std::size_t(y) * std::size_t(width);
        const quint32* above = sums.data() + std::size_t(y) * stride;
        quint32* row = sums.data() + std::size_t(y + 1) * stride;
        quint32 run = 0;
        for (int x = 0; x < width; ++x) {
            run += line[x];
            row[x + 1] = above[x + 1] + run;
        }
    }
    for (int y = 0; y < height; ++y) {
        const int top = std::max(0, y - reach), bottom = std::min(height, y + reach + 1);
        const quint32* upper = sums.data() + std::size_t(top) * stride;
        const quint32* lower = sums.data() + std::size_t(bottom) * stride;
        quint8* line = mask.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const int left = std::max(0, x - reach), right = std::min(width, x + reach + 1);
            const quint32 count = lower[right] - lower[left] - upper[right] + upper[left];
            line[x] = erode ? quint8(count == quint32(right - left) * quint32(bottom - top)) : quint8(count > 0);
        }
    }
}

}  // namespace

bool TesseractTextRecognizer::turnDarkAreasLight(QImage& gray)
{
    const int width = gray.width(), height = gray.height();
    if (width < 1 || height < 1)
        return false;
    // Dark pixels, then the dark areas among them: a closing fills the light
    // text inside a dark area, an opening drops dark text (its strokes and
    // the words the closing made of them are thinner than 17 pixels). Both
    // keep an area's straight edges where they are, so no dark seam is left
    // at the border of a dark panel to be read as a bracket or to join two
    // columns into one line.
    std::vector<quint8> dark(std::size_t(width) * std::size_t(height));
    bool anyDark = false;
    for (int y = 0; y < height; ++y) {
        const uchar* line = gray.constScanLine(y);
        quint8* out = dark.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            out[x] = line[x] < 128 ? 1 : 0;
            anyDark = anyDark || out[x];
        }
    }
    if (!anyDark)
        return false;
    constexpr int glyphReach = 6;  // closing: light strokes up to 12 pixels wide are filled
    constexpr int textReach = 8;   // opening: dark shapes thinner than 17 pixels go
    std::vector<quint8> mask = dark;
    morph(mask, width, height, glyphReach, false);
    morph(mask, width, height, glyphReach, true);
    morph(mask, width, height, textReach, true);
    morph(mask, width, height, textReach, false);

    // An area is dark ground only where most of its pixels were dark: a large
    // heading of dark text survives the opening, but half of it is paper.
    bool any = false;
    std::vector<quint8> seen(mask.size(), 0);
    std::vector<std::size_t> area, stack;
    for (std::size_t start = 0; start < mask.size(); ++start) {
        if (!mask[start] || seen[start])
            continue;
        area.clear();
        stack.assign(1, start);
        seen[start] = 1;
        std::size_t darkCount = 0;
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            area.push_back(at);
            darkCount += dark[at];
            const int x = int(at % std::size_t(width)), y = int(at / std::size_t(width));
            const std::size_t next[4] = {x > 0 ? at - 1 : at, x + 1 < width ? at + 1 : at,
                                         y > 0 ? at - std::size_t(width) : at,
                                         y + 1 < height ? at + std::size_t(width) : at};
            for (const std::size_t n : next)
                if (mask[n] && !seen[n]) {
                    seen[n] = 1;
                    stack.push_back(n);
                }
        }
        if (darkCount * 10 < area.size() * 6)
            continue;
        for (const std::size_t at : area) {
            uchar& pixel = gray.scanLine(int(at / std::size_t(width)))[at % std::size_t(width)];
            pixel = uchar(255 - pixel);
        }
        any = true;
    }
    return any;
}

QImage TesseractTextRecognizer::enlarged(const QImage& gray, double factor)
{
    if (factor <= 1.0)
        return gray;
    const int width = gray.width(), height = gray.height();
    QImage out(int(width * factor + 0.5), int(height * factor + 0.5), QImage::Format_Grayscale8);
    // Where a target pixel's centre falls in the source, in 1/256 pixel.
    const auto source = [factor](int target, int extent, int* whole, int* fraction) {
        const int position = std::max(0, int(((target + 0.5) / factor - 0.5) * 256.0));
        *whole = std::min(position >> 8, extent - 1);
        *fraction = *whole == extent - 1 ? 0 : position & 255;
    };
    std::vector<int> x0(std::size_t(out.width())), fx(std::size_t(out.width()));
    for (int x = 0; x < out.width(); ++x)
        source(x, width, &x0[std::size_t(x)], &fx[std::size_t(x)]);
    for (int y = 0; y < out.height(); ++y) {
        int y0 = 0, fy = 0;
        source(y, height, &y0, &fy);
        const uchar* a = gray.constScanLine(y0);
        const uchar* b = gray.constScanLine(std::min(y0 + 1, height - 1));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int i = x0[std::size_t(x)], f = fx[std::size_t(x)];
            const int j = std::min(i + 1, width - 1);
            const int top = a[i] * (256 - f) + a[j] * f;
            const int bottom = b[i] * (256 - f) + b[j] * f;
            target[x] = uchar((top * (256 - fy) + bottom * fy + (1 << 15)) >> 16);
        }
    }
    return out;
}

// The one layout pass: the text blocks in reading order, each cut at the gaps
// between its lines into pieces for the threads.
QList<TesseractTextRecognizer::Piece> TesseractTextRecognizer::layoutLocked(const QImage& gray, int* medianLineHeight)
{
    tesseract::TessBaseAPI& api = *engines_.front();
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
    api.SetSourceResolution(screenResolution);
    api.SetPageSegMode(tesseract::PSM_AUTO);
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    struct Block {
        QRect box;
        QList<QRect> lines;
    };
    QList<Block> blocks;
    std::vector<int> heights;
    if (it) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                Block block;
                int left, top, right, bottom;
                if (PTIsTextType(it->BlockType()) && it->BoundingBox(tesseract::RIL_BLOCK, &left, &top, &right, &bottom))
                    block.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
                blocks.append(block);
            }
            int left, top, right, bottom;
            if (!blocks.isEmpty() && !blocks.last().box.isNull()
                && it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
                blocks.last().lines.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
                heights.push_back(bottom - top);
            }
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();

    *medianLineHeight = 0;
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        *medianLineHeight = heights[heights.size() / 2];
    }
    const int perPiece = linesPerPiece(int(heights.size()), engineLimit());
    const QRect whole = gray.rect();
    QList<Piece> pieces;
    for (const Block& block : std::as_const(blocks)) {
        if (block.box.isNull() || block.lines.isEmpty())
            continue;
        QList<QRect> lines = block.lines;
        std::sort(lines.begin(), lines.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        const int pad = 4;
        int top = block.box.top() - pad;
        for (qsizetype first = 0; first < lines.size(); first += perPiece) {
            const qsizetype last = std::min(first + perPiece, lines.size()) - 1;
            // Cut halfway between this piece's last line and the next one.
            const int bottom = last + 1 < lines.size() ? (lines[last].bottom() + lines[last + 1].top()) / 2
                                                       : block.box.bottom() + pad;
            const QRect area = QRect(QPoint(block.box.left() - pad, top), QPoint(block.box.right() + pad, bottom))
                                   .intersected(whole);
            if (!area.isEmpty())
                pieces.append({area});
            top = bottom + 1;
        }
    }
    return pieces;
}

QList<RecognizedLine> TesseractTextRecognizer::readPiece(tesseract::TessBaseAPI& api, const QImage& gray,
                                                         const Piece& piece, double scale, const QSize& original) const
{
    QList<RecognizedLine> lines;
    const QImage cut = enlarged(gray.copy(piece.area), scale);
    QImage framed(cut.width() + 2 * pieceMargin, cut.height() + 2 * pieceMargin, QImage::Format_Grayscale8);
    framed.fill(255);
    for (int y = 0; y < cut.height(); ++y)
        std::copy_n(cut.constScanLine(y), cut.width(), framed.scanLine(y + pieceMargin) + pieceMargin);

    api.SetImage(framed.constBits(), framed.width(), framed.height(), 1, static_cast<int>(framed.bytesPerLine()));
    api.SetSourceResolution(screenResolution);
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return lines;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    const double width = original.width();
    const double height = original.height();
    if (it) {
        do {
            if (it->Empty(tesseract::RIL_TEXTLINE))
                continue;
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            int left, top, right, bottom;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            RecognizedLine line;
            line.text = QString::fromUtf8(utf8.get()).trimmed();
            line.confidence = it->Confidence(tesseract::RIL_TEXTLINE);
            const double x = (left - pieceMargin) / scale + piece.area.x();
            const double y = (top - pieceMargin) / scale + piece.area.y();
            const double w = (right - left) / scale, h = (bottom - top) / scale;
            // Tesseract counts from the top; our boxes count from the bottom.
            line.boundingBox = QRectF(x / width, (height - y - h) / height, w / width, h / height);
            lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
}

TextRecognitionResult TesseractTextRecognizer::recognize(const QImage& image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return TextRecognitionResult::failure(QStringLiteral("no picture to read"));

    std::scoped_lock lock(mutex_);
    if (const QString error = prepareLocked(); !error.isEmpty())
        return TextRecognitionResult::failure(error);
    letOpenMpAdjustToLoad(true);

    QImage gray = toGray(image);
    turnDarkAreasLight(gray);
    int lineHeight = 0;
    const QList<Piece> pieces = layoutLocked(gray, &lineHeight);
    const double scale = upscaleFactor(lineHeight);

    std::vector<QList<RecognizedLine>> read(static_cast<std::size_t>(pieces.size()));
    std::atomic<qsizetype> next{0};
    const int threads = int(std::min<qsizetype>(engineLimit(), pieces.size()));
    if (engines_.size() < std::size_t(threads))
        engines_.resize(std::size_t(threads));
    const auto work = [&](std::size_t index, bool alone) {
        letOpenMpAdjustToLoad(alone);
        // An engine that fails to load leaves its share to the others.
        tesseract::TessBaseAPI* api = engineLocked(index);
        if (!api)
            return;
        for (qsizetype i = next++; i < pieces.size(); i = next++)
            read[std::size_t(i)] = readPiece(*api, gray, pieces[i], scale, image.size());
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back([&, i] { work(std::size_t(i), false); });
    work(0, threads <= 1);
    for (std::thread& worker : workers)
        worker.join();

    TextRecognitionResult result;
    for (const QList<RecognizedLine>& lines : read)
        result.lines += lines;
    return result;
}
