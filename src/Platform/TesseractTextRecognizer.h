#pragma once

#include "Platform/TextRecognizer.h"
#include "Platform/TextRecognition/LineReading.h"
#include "Platform/TextRecognition/StripQueue.h"
#include "Platform/TextRecognition/PlainReading.h"
#include "Platform/TextRecognition/PreparedPicture.h"
#include "Platform/TextRecognition/ReadingMerge.h"
#include "Platform/TextRecognition/ReadingParameters.h"
#include "Platform/TextRecognition/RegionLayout.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tesseract {
class ResultIterator;
class TessBaseAPI;
}

class FreeProcessors;

// Where the Tesseract recognizer's models are and which it reads, how long
// it keeps its engines, and where it counts the free processors.
struct TesseractSettings {
    static constexpr const char* defaultDataPath = "/usr/share/tesseract-ocr/5/tessdata";
    QString dataPath = QString::fromLatin1(defaultDataPath);
    // The model every line is read with first.
    QString language = QStringLiteral("eng");
    // The models a doubtful line is read with again, in order; those not
    // installed are left out.
    QStringList otherLanguages = {QStringLiteral("Latin"), QStringLiteral("vie")};
    // How long without a recognition before every engine goes.
    std::chrono::milliseconds releaseQuiet = std::chrono::minutes(3);
    // The machine's where none is given; it outlives the recognizer.
    FreeProcessors* processors = nullptr;
};

// Text recognition with Tesseract 5's LSTM engine. Every line is read with
// the English model first, which is fast and exact on English. A line that
// may be of another language (see readWithFurtherModels()) is read again
// with the Latin-script model (German, French, Spanish, Portuguese, Italian,
// Polish, Turkish and the other languages written in Latin letters), whose
// words take the place of those the English model read without their
// accents, and, where that is unsure too, with the Vietnamese one, whose
// stacked accents the Latin-script model does not know. The further models
// are left out when they are not installed.
//
// Engines: loadAhead() loads the first model's first engine in the
// background at a low priority, all a plain page of text needs; every other
// engine loads on first use, never on the GUI thread: the first model's
// others when a picture has strips to read side by side, a further model's
// when a line may be of its languages. A further model's engines are lent to
// whichever thread has a line for it, and more of them load, up to one per
// processor, only while threads wait for one: most screens never need a
// second. All are shared by every caller one recognition at a time. After
// `releaseQuiet` without a recognition every engine goes, and its memory
// with it; the next recognition, or loadAhead(), loads again.
//
// The floor of every recognition is the engine's own reading of the picture
// as it is, read as the tesseract program reads the same pixels saved to a
// file (see PlainReading): whatever else is done, no line it read surely is
// lost or changed for a worse reading, and a user never gets less than the
// engine alone gives.
//
// The reading pipeline in TextRecognition/, one stage a unit, each handing
// its result to the next (see readPicture(); each stage's start and end go
// to the log with its time): the picture is prepared (PreparedPicture) and
// its regions of one even ground found (GroundRegions); it is read plainly
// (PlainReading) on the first engine, on a thread of its own; cleaned up
// (PictureCleanUp), where its ground is not one even light shade or the
// plain reading shows small or unsure lines, and the cleaned picture's
// layout (PageLayout) read in strips of a fixed number of lines on the
// other engines (StripQueue); the clean-up's lines in doubt read again from
// the picture as it was (see settleDoubts()); the two readings merged
// (ReadingMerge): a line both read, word by word, keeping at each place the
// surer reading, whole words only; and each region, read alone along the
// same road as a capture of it alone is, laid in with the rest
// (RegionLayout), keeping every word read surely. Every figure they weigh
// with is in ReadingParameters.h.
// This class owns the engines and the threads they run on.
class TesseractTextRecognizer : public TextRecognizer {
public:
    static constexpr const char* defaultDataPath = TesseractSettings::defaultDataPath;
    // How long after the last recognition the engines are renewed (see
    // noteRecognition()).
    static constexpr std::chrono::seconds renewalQuiet{3};

    using Settings = TesseractSettings;
    explicit TesseractTextRecognizer(Settings settings = {});
    ~TesseractTextRecognizer() override;

    TextRecognitionResult recognize(const QImage& image) override;

    // On a thread of its own, at a low priority: the first model's first
    // engine.
    void loadAhead() override;
    bool abandonLoading() override;

    // The factor the picture is enlarged by for text whose lines are
    // `medianLineHeight` pixels high to be `height` high (1 = as is, at
    // most 3).
    static double upscaleFactor(int medianLineHeight, int height = ReadingParameters::readableLineHeight);

    // A model file as Tesseract stores it, without the legacy engine's
    // ambiguity table, and without its word list when that is larger than
    // `wordListLimit` bytes; empty when `traineddata` is no such file. The Latin-script model's list of every word of forty languages
    // takes seconds and a quarter of a gigabyte to load into each engine, for
    // readings the network alone gets as right on screen text.
    static QByteArray withoutLargeWordList(const QByteArray& traineddata, qint64 wordListLimit);
    static constexpr qint64 largeWordList = 16 * 1024 * 1024;


    // A rectangle of the picture read as one block of text.
    struct Strip {
        QRect area;
    };

    // A line to read again (in pixels, y down), and the lines read before that
    // its reading would take the place of.
    struct LineInDoubt {
        QRect box;
        QList<qsizetype> replaces;
        // Found on the picture as it was, wider than the lines read there.
        bool wider = false;
    };
    // The lines in doubt among `lines` (read from `cleaned`, made of
    // `original`): those read unsurely, parts of one line, and those of
    // `otherLines` (found on `original`) that no line read covers, or only
    // in part.
    static QList<LineInDoubt> linesInDoubt(const QList<RecognizedLine>& lines, const QList<QRect>& otherLines,
                                           const QImage& cleaned, const QImage& original);

    using PlainLine = ReadingMerge::PlainLine;

private:
    using Reading = LineReading;
    // The lines of `image`, read as a whole, with its regions of one even
    // ground (see GroundRegions) each read alone the same way and laid in;
    // `depth`: how many regions around it were read alone before it.
    QList<RegionLayout::Line> readPicture(const QImage& image, int depth);
    // Stops loading ahead and renewing, and waits for a load under way.
    void stopLoadingAhead();
    void waitUntilLoadedAhead();
    // How many engines read at most at once: one per processor that the
    // machine's other work leaves free to this process now, within reason.
    int engineLimit();
    // Logs how many engines of each model are loaded, and why that changed.
    void logEngines(const char* why) const;
    // `first`, the first model's reading of the line inside `area` of
    // `picture`, with words or the whole line taken from the further models'
    // readings of it where the line may be of another language.
    Reading readWithFurtherModels(const QImage& picture, const QRect& area, Reading first);
    // Reads on `threads` threads from here on, one engine each.
    void useThreads(int threads);
    // Counts the free processors again, over the recognition's spell so far
    // (see FreeProcessors::count()), and reads on as many from here on.
    void recountThreads();
    // Keeps Tesseract's OpenMP teams out of the calling thread's reading.
    static void keepOpenMpToThisThread();
    QString prepareLocked();
    void loadEnginesAhead();
    // Wakes the renewal of the engines after a quiet spell.
    void noteRecognition();
    void renewEnginesWhenQuiet();
    void renewEngines();
    // Ends every engine, which gives their memory back; the next
    // recognition loads again.
    void releaseEngines();
    // The model file as an engine loads it; empty if it cannot be read.
    QByteArray modelData(const QString& language) const;
    // `data`: the model file from modelData(), or empty to read it now.
    std::unique_ptr<tesseract::TessBaseAPI> loadEngine(const QString& language, QString* error,
                                                       QByteArray data = {}) const;
    // Engine `index` of the first model, loaded now if it is not yet; null if
    // it cannot be.
    tesseract::TessBaseAPI* engineLocked(std::size_t index);
    // An engine of further model `language` (1 the second) for this thread
    // alone until it is given back: the model's one engine, loaded now if it
    // is not yet, else as soon as it is given back. Null when the model
    // cannot be loaded.
    tesseract::TessBaseAPI* borrowEngine(std::size_t language);
    void giveBack(std::size_t language, tesseract::TessBaseAPI* engine);
    // The engines a reading may use: `first` and the `count` - 1 after it.
    struct Engines {
        std::size_t first = 0;
        int count = 1;
    };
    // Reads `doubts` again from `original` and keeps the surer readings.
    void settleDoubts(QList<ReadingMerge::ReadLine>& lines, const QList<LineInDoubt>& doubts, const QImage& original,
                      double scale, Engines engines);
    using PlainRead = PlainReading::Line;
    // The plain reading's lines, and the height of the middle one.
    struct PlainOutcome {
        QList<PlainRead> lines;
        int lineHeight = 0;
    };
    // The plain reading of `picture` on the first engine; then, where the
    // clean-up's strips are laid out by then, the first engine reads those
    // no other has taken.
    PlainOutcome readPlainThenHelp(const PreparedPicture& picture, StripQueue& cleaned);
    // Reads the strips of `queue` no thread has taken yet with `api`; `size`:
    // the picture's, which the lines' boxes are normalised to.
    void readQueue(tesseract::TessBaseAPI& api, StripQueue& queue, const QSize& size);
    void readQueueOn(std::size_t engine, StripQueue& queue, const QSize& size);
    // Lays out `gray`, the cleaned-up picture (`rows`: as a screen of rows,
    // see PageLayout::strips()), and reads its strips through `queue` on `engines`,
    // enlarged for lines to be `readable` pixels high; the scale they were
    // read at, none when no engine could be loaded.
    std::optional<double> readCleaned(Engines engines, const QImage& gray, bool rows, int readable,
                                      StripQueue& queue, const QSize& size);
    // Reads the lines in doubt of `lines`, the reading of `gray`, the
    // clean-up's picture of `original`, again (see settleDoubts()), but for
    // those that lie along one of `surelyRead`, lines the plain reading read
    // at least `doubtfulLineConfidence` surely: read again they seldom read
    // surer than that, at three readings a line (on a terminal's screen,
    // most of the time it took).
    void settleCleaned(QList<ReadingMerge::ReadLine>& lines, const QImage& original, const QImage& gray, bool flattened,
                       bool onlyEvenGroundTurned, double scale, Engines engines, const QList<QRect>& surelyRead);
    // A line for the further models to read: the first model's reading of
    // it inside `area` of `picture`, and, once read, `best` (see
    // readWithFurtherModels()).
    struct FurtherReading {
        const QImage* picture = nullptr;
        QRect area;
        Reading first;
        Reading best;
    };
    // Reads `lines` side by side on the processors there are: each line on
    // its own, so every line reads the same whatever their number.
    void readSideBySide(std::vector<FurtherReading>& lines);
    // The clean-up's lines (`lines`) that may be of another language, with
    // the further models' words (see readWithFurtherModels()), each read
    // where the first model read it (see ReadingMerge::LineSource), once.
    // `rows`: the picture is a screen of one even ground the clean-up
    // turned light (a terminal, an editor), where the two readings find
    // nearly every line alike: there, a line the merge merges word by word
    // with one of `plain` (on a picture of `size`) is left to be read once
    // merged, from the picture as it was (see readPlainWithFurtherModels()).
    // Read in both, a line with a word of no model's list cost each further
    // model two readings, a sixth of such a screen's processor time.
    void readCleanedWithFurtherModels(QList<ReadingMerge::ReadLine>& lines, const QList<PlainLine>& plain, bool rows,
                                      const QSize& size);
    // The plain lines the merge kept (`lines`, `plainAt` and `mergedAt` as
    // overPlainReading() gives them, of the plain reading `plain`), alone
    // or merged word by word, that may be of another language, with the
    // further models' words read from `original`: a word the first model
    // read surely is kept, or the same word with accents.
    // `words`, the words of each of `lines`, follow their texts.
    void readPlainWithFurtherModels(QList<RecognizedLine>& lines, QList<QList<Reading::Word>>& words,
                                    const QList<PlainRead>& plain,
                                    const QList<qsizetype>& plainAt, const QList<Reading>& mergedAt,
                                    const QImage& original);
    // Reads `strip` with `api`, one of the first model's engines.
    QList<ReadingMerge::ReadLine> readStrip(tesseract::TessBaseAPI& api, const QImage& gray, const Strip& strip, double scale,
                                    const QSize& original);

    QString dataPath_;
    // The first model, then the others that are installed.
    QStringList languages_;
    std::mutex mutex_;
    FreeProcessors* processors_;
    // How many threads the recognition under way reads on (engineLimit()
    // as it started).
    int threads_ = 1;
    // The first model's engines, one per thread. The first also finds the
    // layout; other slots may be empty.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines_;
    // The further models' engines, by model (the first slot unused).
    struct Pool {
        QByteArray data;  // the model file as loaded, read once
        std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines;
        std::vector<tesseract::TessBaseAPI*> idle;
        int loading = 0;
        bool failed = false;
    };
    std::vector<Pool> pools_;
    std::mutex poolMutex_;
    std::condition_variable poolChanged_;
    bool prepared_ = false;
    QString prepareError_;
    std::mutex aheadMutex_;
    std::thread ahead_;
    std::atomic<bool> loadingAhead_{false};
    std::atomic<bool> stopping_{false};
    // Engine loads under way, and the gate that keeps a load from starting
    // once abandonLoading() has looked.
    mutable std::mutex loadGate_;
    mutable int loadsUnderWay_ = 0;
    std::chrono::milliseconds releaseQuiet_;
    // Engines loaded, by model, the first model first.
    std::array<std::atomic<int>, 4> loaded_{};
    std::mutex renewMutex_;
    std::condition_variable renewWake_;
    std::thread renewer_;
    quint64 recognitions_ = 0;
    std::chrono::steady_clock::time_point lastRecognition_;
};
