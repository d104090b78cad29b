// The road of a recognition through the reading stages, from the picture to
// its lines.
#include "Platform/TesseractTextRecognizer.h"

#include "Core/Logger.h"
#include "Platform/FreeProcessors.h"
#include "Platform/MemoryPolicy.h"
#include "Platform/TextRecognition/GroundRegions.h"
#include "Platform/TextRecognition/PictureCleanUp.h"
#include "Platform/TextRecognition/PictureShades.h"
#include "Platform/TextRecognition/PreparedPicture.h"
#include "Platform/TextRecognition/RegionLayout.h"

#include <tesseract/baseapi.h>

#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <future>

using namespace ReadingParameters;

namespace {

// A region inside a region inside a picture is read alone too; one deeper
// is read with the region around it.
constexpr int regionDepth = 2;


double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A stage's start and end in the log, with its wall and processor time (of
// every thread of the process): where a recognition's time goes.
class StageLog {
public:
    StageLog(const char* stage, int depth) : stage_(stage), depth_(depth), cpu_(processSeconds())
    {
        wall_.start();
        Logger::shared().debug(QStringLiteral("Text stage %1%2: started").arg(QString::fromLatin1(stage_), where()));
    }
    ~StageLog()
    {
        Logger::shared().debug(QStringLiteral("Text stage %1%2: ended in %3 ms, %4 ms of processor")
                                   .arg(QString::fromLatin1(stage_), where())
                                   .arg(wall_.elapsed())
                                   .arg(qint64((processSeconds() - cpu_) * 1000)));
    }
    StageLog(const StageLog&) = delete;
    StageLog& operator=(const StageLog&) = delete;

private:
    QString where() const { return depth_ > 0 ? QStringLiteral(" (region, depth %1)").arg(depth_) : QString(); }
    const char* stage_;
    int depth_;
    double cpu_;
    QElapsedTimer wall_;
};

}  // namespace

TextRecognitionResult TesseractTextRecognizer::recognize(const QImage& image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return TextRecognitionResult::failure(QStringLiteral("no picture to read"));

    // The engines' page-sized scratch blocks are reused, not mapped afresh,
    // and all the reading allocated goes back to the system as it returns,
    // its pictures included.
    const MemoryPolicy::ScratchWork scratch;
    std::scoped_lock lock(mutex_);
    if (const QString error = prepareLocked(); !error.isEmpty())
        return TextRecognitionResult::failure(error);
    keepOpenMpToThisThread();
    useThreads(engineLimit());
    TextRecognitionResult result;
    {
        const StageLog whole("recognition", 0);
        for (const RegionLayout::Line& line : readPicture(image, 0))
            result.lines.append(line.line);
    }
    // The next recognition weighs what other programs leave free from here:
    // this one's own work says nothing of that.
    processors_->restart();
    noteRecognition();
    return result;
}

QList<RegionLayout::Line> TesseractTextRecognizer::readPicture(const QImage& image, int depth)
{
    // 1. Prepare the picture, and find its regions of one even ground: each
    // is read alone below. The picture is read whole as well: what the
    // clean-up reads of the rest of it depends on where its layout cuts its
    // strips, which the regions' lines are part of.
    std::optional<StageLog> stage;
    stage.emplace("prepare", depth);
    const PreparedPicture picture = PreparedPicture::of(image);
    const QImage& original = picture.gray;
    const QList<GroundRegions::Region> regions =
        depth < regionDepth ? GroundRegions::find(original) : QList<GroundRegions::Region>();
    stage.reset();

    // 2. The plain reading on the first engine, on a thread of its own beside
    // the clean-up's reading on the others: the whole picture, whatever its
    // size and whatever the machine, as the tesseract program reads it.
    // Read in strips, a page's text depended on where they were cut, and
    // the cuts on the number of processors.
    stage.emplace("plain reading and clean-up", depth);
    StripQueue cleanedStrips;
    std::future<PlainOutcome> plainReading;
    PlainOutcome plain;
    if (threads_ > 1)
        plainReading = std::async(std::launch::async, &TesseractTextRecognizer::readPlainThenHelp, this,
                                  std::cref(picture), std::ref(cleanedStrips));
    else
        plain = readPlainThenHelp(picture, cleanedStrips);
    const bool plainApart = plainReading.valid();

    // 3. Clean it up, and read what the clean-up changed: the whole cleaned
    // picture where its ground is not one even light shade.
    const PictureCleanUp::Cleaned cleaned = PictureCleanUp::cleanUp(original);
    QList<ReadingMerge::ReadLine> cleanedLines;
    std::optional<double> scale;
    const bool uneven = cleaned.changed(original) || !PictureShades::isEvenLightGround(original);
    // A screen of one even ground the clean-up turned light (a terminal, an
    // editor) is a grid of rows, whatever narrow gaps run down it between
    // its columns: each row is read as one line, not each column as a block
    // of its own, whose narrow strips the engine misreads.
    const bool rows = cleaned.changed(original) && PictureShades::isEvenLightGround(cleaned.gray);
    if (uneven) {
        recountThreads();
        const Engines others = plainApart ? Engines{1, std::max(1, threads_ - 1)} : Engines{0, threads_};
        scale = readCleaned(others, cleaned.gray, rows, readableLineHeight, cleanedStrips, image.size());
    }
    if (plainReading.valid())
        plain = plainReading.get();
    cleanedLines = cleanedStrips.takeAll();
    // On an even light ground too, small text reads better enlarged, and a
    // line read unsurely may read surer from a block of its own or told
    // from its own ground. There the plain reading reads lines from
    // `smallTextLineHeight` on as well as enlarged ones.
    const bool unsure = std::any_of(plain.lines.cbegin(), plain.lines.cend(), [&](const PlainRead& read) {
        return read.line.line.confidence < doubtfulLineConfidence;
    });
    if (!uneven && ((!plain.lines.isEmpty() && plain.lineHeight < smallTextLineHeight) || unsure)) {
        recountThreads();
        scale = readCleaned({0, threads_}, cleaned.gray, rows, smallTextLineHeight, cleanedStrips, image.size());
        cleanedLines = cleanedStrips.takeAll();
    }
    // Where neither layout found a line at all (a grid of small text, which
    // the layout pass takes for a picture), the cleaned picture is read as
    // one block, at the scale the height of its rows of ink calls for.
    if (plain.lines.isEmpty() && cleanedLines.isEmpty() && regions.isEmpty()) {
        if (const int rowHeight = PictureShades::inkRowHeight(cleaned.gray); rowHeight > 0)
            if (tesseract::TessBaseAPI* api = engineLocked(0)) {
                scale = upscaleFactor(rowHeight);
                cleanedLines = readStrip(*api, cleaned.gray, {cleaned.gray.rect()}, *scale, image.size());
            }
    }
    stage.reset();

    // The further models read the clean-up's lines before they are
    // weighed (see readCleanedWithFurtherModels()).
    stage.emplace("further models and lines in doubt", depth);
    QList<PlainLine> plainFloor;
    for (const PlainRead& read : std::as_const(plain.lines))
        plainFloor.append(read.line);
    readCleanedWithFurtherModels(cleanedLines, plainFloor, rows, image.size());

    // 4. Read again what the clean-up's reading is unsure of, from the
    // picture as it was: where the plain reading read the line surely
    // enough, it is not. Even where the cleaned picture's layout found no
    // line: the picture's own may have. Where that changed which lines
    // the merge merges word by word, the further models read those that no
    // longer are.
    if (scale) {
        QList<QRect> surelyRead;
        for (const PlainRead& read : std::as_const(plain.lines))
            if (read.line.line.confidence >= doubtfulLineConfidence)
                surelyRead.append(read.box);
        settleCleaned(cleanedLines, original, cleaned.gray, cleaned.flattened, cleaned.onlyEvenGroundTurned, *scale,
                      {0, threads_}, surelyRead);
        readCleanedWithFurtherModels(cleanedLines, plainFloor, rows, image.size());
    }
    stage.reset();

    // 5. Merge, and the further models read the plain lines kept.
    stage.emplace("merge", depth);
    QList<qsizetype> plainAt;
    QList<Reading> mergedAt;
    QList<QList<LineReading::Word>> wordsOf;
    QList<RecognizedLine> merged =
        ReadingMerge::overPlainReading(plainFloor, cleanedLines, image.size(), &plainAt, &mergedAt, &wordsOf);
    readPlainWithFurtherModels(merged, wordsOf, plain.lines, plainAt, mergedAt, original);
    QList<RegionLayout::Line> lines;
    for (qsizetype i = 0; i < merged.size(); ++i)
        lines.append({merged[i], wordsOf.value(i), RegionLayout::pixelBox(merged[i].boundingBox, image.size())});
    stage.reset();
    if (regions.isEmpty())
        return lines;

    // 6. Each region read alone, as the same road reads it captured alone,
    // and its lines laid in with the rest.
    QList<RegionLayout::Region> alone;
    for (const GroundRegions::Region& region : regions) {
        const StageLog regionStage("region", depth + 1);
        RegionLayout::Region read{region.box, {}};
        for (RegionLayout::Line line : readPicture(GroundRegions::alone(image, region), depth + 1)) {
            // Marks alone, read unsurely: the region's edge, or the ground
            // around it in a notch of its outline, not its text.
            if (std::none_of(line.line.text.cbegin(), line.line.text.cend(), [](QChar c) { return c.isLetterOrNumber(); })
                && line.line.confidence < sureWordConfidence)
                continue;
            line.box.translate(region.box.topLeft());
            for (LineReading::Word& word : line.words) {
                word.left += region.box.left();
                word.right += region.box.left();
            }
            read.lines.append(line);
        }
        alone.append(read);
    }
    const StageLog layStage("lay", depth);
    return RegionLayout::laidTogether(lines, alone, image.size());
}
