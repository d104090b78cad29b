#include "Platform/TesseractTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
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

QString modelFile(const QString& dataPath, const QString& language)
{
    return dataPath + u'/' + language + QStringLiteral(".traineddata");
}

QImage toGray(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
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
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

// Pieces of up to this many lines balance the threads on a full screen of
// text without cutting a paragraph into single lines.
int linesPerPiece(int totalLines, int threads)
{
    return std::max(2, (totalLines + threads * 2 - 1) / (threads * 2));
}

}  // namespace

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
void TesseractTextRecognizer::letOpenMpAdjustToLoad(bool alone)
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
        setThreads(alone ? TesseractTextRecognizer::usableProcessors() : 1);
}

TesseractTextRecognizer::TesseractTextRecognizer(QString dataPath, QString language, QStringList otherLanguages)
    : dataPath_(std::move(dataPath))
{
    languages_.append(language);
    for (const QString& other : std::as_const(otherLanguages))
        if (!languages_.contains(other) && QFileInfo::exists(modelFile(dataPath_, other)))
            languages_.append(other);
    pools_.resize(std::size_t(languages_.size()));
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    stopping_ = true;
    {
        std::scoped_lock lock(aheadMutex_);
        if (ahead_.joinable())
            ahead_.join();
    }
    std::scoped_lock lock(mutex_, poolMutex_);
    for (auto& engine : engines_)
        if (engine)
            engine->End();
    for (Pool& pool : pools_)
        for (auto& engine : pool.engines)
            engine->End();
}

QByteArray TesseractTextRecognizer::withoutLargeWordList(const QByteArray& traineddata, qint64 wordListLimit)
{
    // The file: a count of entries (32 bits), one offset per entry (64 bits,
    // -1 for an absent one), then the entries in order, each running to the
    // next present one or to the end of the file.
    constexpr quint32 wordListEntry = 19;  // the LSTM model's system word list
    // The legacy engine's table of characters it confuses: the LSTM engine
    // never asks for it, and building it from the file sorts thousands of
    // entries into linked lists, a fifth of all the work of loading.
    constexpr quint32 ambiguitiesEntry = 2;
    const auto size = qint64(traineddata.size());
    if (size < qint64(sizeof(quint32)))
        return {};
    quint32 count = 0;
    std::memcpy(&count, traineddata.constData(), sizeof count);
    const qint64 tableEnd = qint64(sizeof count) + qint64(count) * qint64(sizeof(qint64));
    if (count == 0 || count > 1000 || tableEnd > size)
        return {};
    std::vector<qint64> offsets(count);
    std::memcpy(offsets.data(), traineddata.constData() + sizeof count, std::size_t(count) * sizeof(qint64));
    std::vector<qint64> ends(count, -1);
    qint64 next = size;
    for (quint32 i = count; i-- > 0;) {
        if (offsets[i] < 0)
            continue;
        if (offsets[i] < tableEnd || offsets[i] > next)
            return {};
        ends[i] = next;
        next = offsets[i];
    }
    const bool dropWordList = wordListEntry < count && offsets[wordListEntry] >= 0
        && ends[wordListEntry] - offsets[wordListEntry] > wordListLimit;
    const bool dropAmbiguities = ambiguitiesEntry < count && offsets[ambiguitiesEntry] >= 0;
    if (!dropWordList && !dropAmbiguities)
        return traineddata;
    QByteArray out(tableEnd, '\0');
    std::vector<qint64> kept(count, -1);
    for (quint32 i = 0; i < count; ++i) {
        if (offsets[i] < 0 || (i == wordListEntry && dropWordList) || (i == ambiguitiesEntry && dropAmbiguities))
            continue;
        kept[i] = qint64(out.size());
        out.append(traineddata.constData() + offsets[i], ends[i] - offsets[i]);
    }
    std::memcpy(out.data(), &count, sizeof count);
    std::memcpy(out.data() + sizeof count, kept.data(), std::size_t(count) * sizeof(qint64));
    return out;
}

QString TesseractTextRecognizer::prepare()
{
    std::scoped_lock lock(mutex_);
    return prepareLocked();
}

void TesseractTextRecognizer::loadAhead()
{
    std::scoped_lock lock(aheadMutex_);
    if (!ahead_.joinable())
        ahead_ = std::thread([this] { loadEnginesAhead(); });
}

void TesseractTextRecognizer::waitUntilLoadedAhead()
{
    std::scoped_lock lock(aheadMutex_);
    if (ahead_.joinable())
        ahead_.join();
}

QList<int> TesseractTextRecognizer::loadedEngines()
{
    QList<int> counts;
    {
        std::scoped_lock lock(mutex_);
        counts.append(int(std::count_if(engines_.begin(), engines_.end(), [](const auto& e) { return bool(e); })));
    }
    std::scoped_lock lock(poolMutex_);
    for (std::size_t model = 1; model < pools_.size(); ++model)
        counts.append(int(pools_[model].engines.size()));
    return counts;
}

void TesseractTextRecognizer::loadEnginesAhead()
{
    // Loading is a few seconds of processor time that nobody waits for: it
    // gives way to the interface and to whatever else the user runs.
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
    {
        std::scoped_lock lock(mutex_);
        if (!prepareLocked().isEmpty())
            return;
    }
    // One engine per further model: the first accented line of a run is read
    // at once, and a single engine holds a model's large tables only once.
    for (std::size_t model = 1; model < pools_.size() && !stopping_; ++model)
        if (tesseract::TessBaseAPI* engine = borrowEngine(model))
            giveBack(model, engine);
    for (std::size_t index = 1; index < std::size_t(engineLimit()) && !stopping_; ++index) {
        {
            std::scoped_lock lock(mutex_);
            if (index < engines_.size() && engines_[index])
                continue;
        }
        // Loaded outside the lock: a recognition meanwhile loads what it
        // needs itself rather than wait for this one.
        QString error;
        std::unique_ptr<tesseract::TessBaseAPI> engine = loadEngine(languages_.front(), &error);
        if (!engine)
            return;
        std::scoped_lock lock(mutex_);
        if (engines_.size() <= index)
            engines_.resize(index + 1);
        if (!engines_[index])
            engines_[index] = std::move(engine);
        else
            engine->End();
    }
}

QByteArray TesseractTextRecognizer::modelData(const QString& language) const
{
    QFile model(modelFile(dataPath_, language));
    if (!model.open(QIODevice::ReadOnly))
        return {};
    return withoutLargeWordList(model.readAll(), largeWordList);
}

std::unique_ptr<tesseract::TessBaseAPI> TesseractTextRecognizer::loadEngine(const QString& language, QString* error,
                                                                            QByteArray data) const
{
    const auto cannotLoad = [&] {
        *error = QStringLiteral("text engine could not load ") + modelFile(dataPath_, language);
        return nullptr;
    };
    if (data.isEmpty())
        data = modelData(language);
    if (data.isEmpty())
        return cannotLoad();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Keep Tesseract's own chatter off our standard error.
    api->SetVariable("debug_file", "/dev/null");
    const QByteArray lang = language.toLocal8Bit();
    if (api->Init(data.constData(), int(data.size()), lang.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr,
                  nullptr, false, nullptr)
        != 0)
        return cannotLoad();
    return api;
}

QString TesseractTextRecognizer::prepareLocked()
{
    if (prepared_)
        return prepareError_;
    prepared_ = true;
    const QString model = modelFile(dataPath_, languages_.front());
    if (!QFileInfo::exists(model)) {
        prepareError_ = QStringLiteral("text model not found: ") + model;
        return prepareError_;
    }
    auto engine = loadEngine(languages_.front(), &prepareError_);
    if (!engine)
        return prepareError_;
    engines_.push_back(std::move(engine));
    return {};
}

tesseract::TessBaseAPI* TesseractTextRecognizer::engineLocked(std::size_t index)
{
    // Filled on first use by the thread that reads with it, so engines load
    // side by side, and only as many as a picture's pieces keep busy.
    auto& slot = engines_[index];
    if (!slot) {
        QString error;
        slot = loadEngine(languages_.front(), &error);
    }
    return slot.get();
}

tesseract::TessBaseAPI* TesseractTextRecognizer::borrowEngine(std::size_t language)
{
    std::unique_lock lock(poolMutex_);
    Pool& pool = pools_[language];
    for (;;) {
        if (!pool.idle.empty()) {
            tesseract::TessBaseAPI* engine = pool.idle.back();
            pool.idle.pop_back();
            return engine;
        }
        if (pool.failed)
            return nullptr;
        // One engine per further model, shared in turn: a doubtful line
        // takes a tenth of a second to read again, loading another engine
        // of the Latin-script model seconds and a hundred megabytes.
        if (pool.engines.empty() && pool.loading == 0) {
            if (pool.data.isEmpty())
                pool.data = modelData(languages_[qsizetype(language)]);
            const QByteArray data = pool.data;
            ++pool.loading;
            lock.unlock();
            QString error;
            std::unique_ptr<tesseract::TessBaseAPI> engine =
                data.isEmpty() ? nullptr : loadEngine(languages_[qsizetype(language)], &error, data);
            lock.lock();
            --pool.loading;
            if (!engine) {
                pool.failed = true;
                poolChanged_.notify_all();
                return nullptr;
            }
            pool.engines.push_back(std::move(engine));
            return pool.engines.back().get();
        }
        poolChanged_.wait(lock);
    }
}

void TesseractTextRecognizer::giveBack(std::size_t language, tesseract::TessBaseAPI* engine)
{
    {
        std::scoped_lock lock(poolMutex_);
        pools_[language].idle.push_back(engine);
    }
    poolChanged_.notify_one();
}

bool TesseractTextRecognizer::mayBeMisreadAccents(const QString& word, bool inWordList)
{
    qsizetype first = 0, last = word.size();
    while (first < last && !word[first].isLetter())
        ++first;
    while (last > first && !word[last - 1].isLetter())
        --last;
    if (first == last)
        return false;
    bool beyondAscii = false;
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = word[i];
        if (!c.isLetter() && c != u'\'' && c != u'\u2019' && c != u'-')
            return false;
        beyondAscii = beyondAscii || c.unicode() > 127;
    }
    return beyondAscii || !inWordList;
}

int TesseractTextRecognizer::usableProcessors()
{
    // A process confined to some processors (taskset, a container's cpuset,
    // a desktop's resource slice) sees all of the machine's in
    // hardware_concurrency(); engines past its share only wait their turn
    // and cost their memory.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int TesseractTextRecognizer::engineLimit()
{
    return std::clamp(usableProcessors(), 1, maximumEngines);
}

double TesseractTextRecognizer::upscaleFactor(int medianLineHeight)
{
    if (medianLineHeight <= 0 || medianLineHeight >= smallTextLineHeight)
        return 1;
    return std::min(3.0, double(smallTextLineHeight) / medianLineHeight);
}

namespace {

// Summed-area table of an 8-bit picture (one row and column of zeros first),
// for the mean over any window in constant time.
std::vector<quint32> summedArea(const std::vector<quint8>& pixels, int width, int height)
{
    const std::size_t stride = std::size_t(width) + 1;
    std::vector<quint32> sums(stride * std::size_t(height + 1), 0);
    for (int y = 0; y < height; ++y) {
        const quint8* line = pixels.data() + std::size_t(y) * std::size_t(width);
        const quint32* above = sums.data() + std::size_t(y) * stride;
        quint32* row = sums.data() + std::size_t(y + 1) * stride;
        quint32 run = 0;
        for (int x = 0; x < width; ++x) {
            run += line[x];
            row[x + 1] = above[x + 1] + run;
        }
    }
    return sums;
}

// The sum of the pixels in columns [left, right) of rows [top, bottom) of a
// picture `width` pixels wide, from its summed-area table.
quint32 windowSum(const std::vector<quint32>& sums, int width, int left, int top, int right, int bottom)
{
    const std::size_t stride = std::size_t(width) + 1;
    const quint32* upper = sums.data() + std::size_t(top) * stride;
    const quint32* lower = sums.data() + std::size_t(bottom) * stride;
    return lower[right] - lower[left] - upper[right] + upper[left];
}

// One pass of square erosion (a pixel stays set where its whole window is
// set) or dilation (set where any pixel of the window is), through a
// summed-area table; windows are cut at the picture's edges.
void morph(std::vector<quint8>& mask, int width, int height, int reach, bool erode)
{
    const std::vector<quint32> sums = summedArea(mask, width, height);
    for (int y = 0; y < height; ++y) {
        const int top = std::max(0, y - reach), bottom = std::min(height, y + reach + 1);
        quint8* line = mask.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const int left = std::max(0, x - reach), right = std::min(width, x + reach + 1);
            const quint32 count = windowSum(sums, width, left, top, right, bottom);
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
        // A mid-dark ground (a saturated gradient, a button) may carry dark
        // text: turned, it would be light text on a lighter ground, and the
        // turn's edge would cut its lines. Only an area whose ink stands out
        // lighter than its ground more often than darker is turned.
        std::array<int, 256> levels{};
        for (const std::size_t at : area)
            ++levels[gray.constScanLine(int(at / std::size_t(width)))[at % std::size_t(width)]];
        int median = 0;
        for (std::size_t seen = std::size_t(levels[0]); seen * 2 < area.size(); seen += std::size_t(levels[++median])) {
        }
        std::size_t lighter = 0, darker = 0;
        for (int v = 0; v < 256; ++v) {
            lighter += v > median + 48 ? std::size_t(levels[std::size_t(v)]) : 0;
            darker += v < median - 48 ? std::size_t(levels[std::size_t(v)]) : 0;
        }
        if (darker > lighter)
            continue;
        for (const std::size_t at : area) {
            uchar& pixel = gray.scanLine(int(at / std::size_t(width)))[at % std::size_t(width)];
            pixel = uchar(255 - pixel);
        }
        any = true;
    }
    return any;
}

namespace {

// Each pixel replaced by the mean of the square of `reach` around it, cut at
// the picture's edges.
std::vector<quint8> boxMean(const std::vector<quint8>& pixels, int width, int height, int reach)
{
    const std::vector<quint32> sums = summedArea(pixels, width, height);
    std::vector<quint8> out(pixels.size());
    for (int y = 0; y < height; ++y) {
        const int top = std::max(0, y - reach), bottom = std::min(height, y + reach + 1);
        quint8* line = out.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const int left = std::max(0, x - reach), right = std::min(width, x + reach + 1);
            const quint32 count = quint32(right - left) * quint32(bottom - top);
            line[x] = quint8((windowSum(sums, width, left, top, right, bottom) + count / 2) / count);
        }
    }
    return out;
}

}  // namespace

bool TesseractTextRecognizer::flattenTexturedGround(QImage& gray)
{
    const int width = gray.width(), height = gray.height();
    if (width < 3 || height < 3)
        return false;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    std::vector<quint8> pixels(count);
    for (int y = 0; y < height; ++y)
        std::copy_n(gray.constScanLine(y), width, pixels.data() + std::size_t(y) * std::size_t(width));

    // How textured the ground is around each pixel: plain ground (a window,
    // a panel, a gradient), even under dense small text, has many pixels
    // whose shade does not step to their neighbours; a wallpaper, a
    // photograph or a translucent panel over either has next to none. The
    // weight rises smoothly from plain to textured, so no seam is drawn where
    // one meets the other.
    std::vector<quint8> still(count);
    for (int y = 0; y < height; ++y) {
        const quint8* line = pixels.data() + std::size_t(y) * std::size_t(width);
        const quint8* below = pixels.data() + std::size_t(std::min(y + 1, height - 1)) * std::size_t(width);
        quint8* out = still.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const int right = line[std::min(x + 1, width - 1)];
            out[x] = std::abs(line[x] - right) <= 3 && std::abs(line[x] - below[x]) <= 3 ? 255 : 0;
        }
    }
    std::vector<quint8> weight = boxMean(still, width, height, groundReach);
    bool anyTextured = false;
    for (quint8& w : weight) {
        // Under 20% of still pixels: textured; over 35%: plain.
        w = quint8(std::clamp((89 - int(w)) * 255 / 38, 0, 255));
        anyTextured = anyTextured || w;
    }
    if (!anyTextured)
        return false;

    // On textured ground the grain is softened first; the ground around a
    // pixel is the mean of a window wider than a letter, and a pixel is ink
    // where it stands out of that ground by clearly more than the ground
    // itself varies there (four times its median deviation, which ink does
    // not move while it covers less than half of the neighbourhood).
    const std::vector<quint8> soft = boxMean(pixels, width, height, 1);
    std::vector<quint8> ground = boxMean(soft, width, height, groundReach);
    const int tile = texturedTile;
    const int tilesAcross = (width + tile - 1) / tile, tilesDown = (height + tile - 1) / tile;
    const auto tileOf = [&](std::size_t at) {
        return std::size_t(int(at / std::size_t(width)) / tile) * std::size_t(tilesAcross)
            + std::size_t(int(at % std::size_t(width)) / tile);
    };
    std::vector<int> threshold(std::size_t(tilesAcross) * std::size_t(tilesDown), minimumInkContrast);
    const auto measureSpread = [&] {
        std::vector<std::array<int, 256>> spread(threshold.size());
        for (auto& histogram : spread)
            histogram.fill(0);
        for (std::size_t at = 0; at < count; ++at)
            if (weight[at] > 127)
                ++spread[tileOf(at)][std::size_t(std::abs(int(soft[at]) - int(ground[at])))];
        for (std::size_t t = 0; t < threshold.size(); ++t) {
            const int tx = int(t % std::size_t(tilesAcross)), ty = int(t / std::size_t(tilesAcross));
            std::array<int, 256> near{};
            int total = 0;
            for (int ny = std::max(0, ty - 1); ny <= std::min(tilesDown - 1, ty + 1); ++ny)
                for (int nx = std::max(0, tx - 1); nx <= std::min(tilesAcross - 1, tx + 1); ++nx)
                    for (std::size_t v = 0; v < 256; ++v) {
                        const int n = spread[std::size_t(ny) * std::size_t(tilesAcross) + std::size_t(nx)][v];
                        near[v] += n;
                        total += n;
                    }
            int median = 0;
            for (int seen = near[0]; median < 255 && seen * 2 < total; seen += near[std::size_t(++median)]) {
            }
            threshold[t] = std::max(minimumInkContrast, 4 * median);
        }
    };
    measureSpread();

    // The ink's side: the side that more of the textured pixels stand out to.
    std::int64_t darker = 0, lighter = 0;
    for (std::size_t at = 0; at < count; ++at) {
        if (weight[at] <= 127)
            continue;
        const int difference = int(soft[at]) - int(ground[at]);
        darker += difference < -threshold[tileOf(at)];
        lighter += difference > threshold[tileOf(at)];
    }
    const int side = lighter > darker ? 1 : -1;

    // Ink pulls a window's mean toward itself and would hide the strokes of
    // text on dark parts of the ground: the ground is measured again over the
    // pixels that are not ink.
    {
        std::vector<quint8> groundOnly(count), isGround(count);
        for (std::size_t at = 0; at < count; ++at) {
            const bool ink = side * (int(soft[at]) - int(ground[at])) > threshold[tileOf(at)];
            isGround[at] = ink ? 0 : 1;
            groundOnly[at] = ink ? 0 : soft[at];
        }
        const std::vector<quint32> sums = summedArea(groundOnly, width, height);
        const std::vector<quint32> counts = summedArea(isGround, width, height);
        for (int y = 0; y < height; ++y) {
            const int top = std::max(0, y - groundReach), bottom = std::min(height, y + groundReach + 1);
            for (int x = 0; x < width; ++x) {
                const int left = std::max(0, x - groundReach), right = std::min(width, x + groundReach + 1);
                const quint32 n = windowSum(counts, width, left, top, right, bottom);
                if (n > 0)
                    ground[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                        quint8((windowSum(sums, width, left, top, right, bottom) + n / 2) / n);
            }
        }
    }
    measureSpread();

    // Ink dark on white ground, with a short ramp that keeps the letters'
    // edges smooth, blended into the picture by how textured its ground is.
    for (int y = 0; y < height; ++y) {
        uchar* line = gray.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (!weight[at])
                continue;
            const int t = threshold[tileOf(at)];
            const int beyond = side * (int(soft[at]) - int(ground[at])) - t / 2;
            const int flat = beyond <= 0 ? 255 : std::max(0, 255 - beyond * 255 / t);
            line[x] = uchar((flat * weight[at] + line[x] * (255 - weight[at]) + 127) / 255);
        }
    }
    return true;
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

namespace {

// The words of a line as one model read them: their text joined, the average
// and the lowest of their confidences.
struct Reading {
    QString text;
    double mean = 0;
    double weakest = 100;
    int words = 0;
    // Whether a word may be an accented one misread (see mayBeMisreadAccents).
    bool doubtful = false;

    void add(double confidence)
    {
        mean = (mean * words + confidence) / (words + 1);
        weakest = std::min(weakest, confidence);
        ++words;
    }
};

// The engine's reading of the line inside `area` of `framed`.
Reading readLine(tesseract::TessBaseAPI& api, const QImage& framed, const QRect& area)
{
    Reading reading;
    api.SetImage(framed.constBits(), framed.width(), framed.height(), 1, static_cast<int>(framed.bytesPerLine()));
    api.SetSourceResolution(screenResolution);
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetRectangle(area.x(), area.y(), area.width(), area.height());
    if (api.Recognize(nullptr) == 0) {
        std::unique_ptr<char[]> utf8(api.GetUTF8Text());
        reading.text = QString::fromUtf8(utf8.get()).simplified();
        std::unique_ptr<int[]> confidences(api.AllWordConfidences());
        for (const int* c = confidences.get(); c && *c >= 0; ++c)
            reading.add(*c);
    }
    api.Clear();
    return reading;
}

}  // namespace

QList<RecognizedLine> TesseractTextRecognizer::readPiece(tesseract::TessBaseAPI& api, const QImage& gray,
                                                         const Piece& piece, double scale, const QSize& original)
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
    // Per line: its box in the framed picture and its words' confidences.
    QList<QRect> boxes;
    QList<Reading> readings;
    if (it) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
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
                boxes.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
                readings.append(Reading{});
            }
            if (readings.isEmpty() || it->Empty(tesseract::RIL_WORD))
                continue;
            const float confidence = it->Confidence(tesseract::RIL_WORD);
            readings.last().add(confidence);
            if (confidence < doubtfulWordConfidence && !readings.last().doubtful && languages_.size() > 1) {
                std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
                readings.last().doubtful =
                    mayBeMisreadAccents(QString::fromUtf8(word.get()), it->WordIsFromDictionary());
            }
        } while (it->Next(tesseract::RIL_WORD));
    }
    it.reset();
    api.Clear();

    // A doubtful line is read again with the next model, and with the one
    // after where that is unsure too; the reading whose words are surest on
    // average is kept. The further models read every word of a language of
    // theirs about equally sure, a little below the English model on English,
    // so a line the English model read right stays as it read it.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].text.isEmpty() || !readings[i].doubtful)
            continue;
        const QRect area = boxes[i].adjusted(-pieceMargin / 2, -pieceMargin / 2, pieceMargin / 2, pieceMargin / 2)
                               .intersected(framed.rect());
        Reading best = readings[i];
        for (std::size_t model = 1; model < pools_.size(); ++model) {
            tesseract::TessBaseAPI* other = borrowEngine(model);
            if (!other)
                continue;
            const Reading again = readLine(*other, framed, area);
            giveBack(model, other);
            // The models past the second read their own language far surer
            // than any other; a narrow lead of theirs is a misreading.
            const double margin = model > 1 ? laterModelMargin : 0;
            if (!again.text.isEmpty() && again.mean >= best.mean + margin) {
                best = again;
                lines[i].text = again.text;
                lines[i].confidence = again.mean;
            }
            if (again.weakest >= doubtfulWordConfidence)
                break;
        }
    }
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

    const QImage original = toGray(image);
    QImage gray = original;
    flattenTexturedGround(gray);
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
    // Where the clean-up changed the picture, its layout may have missed
    // lines or cut them short that the picture as it was shows whole.
    // Both of the engine's ways of telling ink from ground: its global one
    // misses dark text on the darker end of a gradient, its adaptive one
    // breaks a grainy ground into specks.
    QList<QRect> otherLines;
    if (gray != original)
        otherLines = lineBoxesLocked(original, false) + lineBoxesLocked(original, true);
    settleDoubts(result.lines, linesInDoubt(result.lines, otherLines, gray, original), original, scale);
    return result;
}
