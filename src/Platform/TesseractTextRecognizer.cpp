#include "Platform/TesseractTextRecognizer.h"

#include "Core/Logger.h"
#include "Platform/FreeProcessors.h"
#include "Platform/MemoryPolicy.h"
#include "Platform/TextRecognition/LineGeometry.h"
#include "Platform/TextRecognition/PageLayout.h"
#include "Platform/TextRecognition/PictureCleanUp.h"
#include "Platform/TextRecognition/PictureShades.h"
#include "Platform/TextRecognition/PreparedPicture.h"
#include "Platform/TextRecognition/WordForms.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

using namespace ReadingParameters;

namespace {

// Each engine holds about 15 MB; past this many a page of text is read no
// faster, even where there are more processors.
constexpr int maximumEngines = 8;

QString modelFile(const QString& dataPath, const QString& language)
{
    return dataPath + u'/' + language + QStringLiteral(".traineddata");
}

}  // namespace

// Tesseract runs parts of its network (the gates of each step of a line) on
// an OpenMP team. Its threads spin while they wait for the next step, and
// with dynamic adjustment libgomp asks the kernel for the processors and
// the load at every one of the thousands of steps of a line: on a busy
// machine a fifth of a recognition's processor time went to those calls
// alone, and the team's spinning took processors from the other readings'
// threads for no word more. Our own threads read side by side, as many as
// the processors that are free (see engineLimit()); each reads its lines
// alone, as the tesseract program does with OMP_THREAD_LIMIT=1, which reads
// the same text. The settings belong to the calling thread, so every thread
// that reads makes them; libgomp is already loaded with Tesseract, and is
// looked up rather than linked.
void TesseractTextRecognizer::keepOpenMpToThisThread()
{
    using SetInt = void (*)(int);
    static const auto setDynamic = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"));
    static const auto setThreads = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    static const auto setLevels = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    // No active level: a parallel region runs on the thread that meets it,
    // before libgomp looks at the load.
    if (setLevels)
        setLevels(0);
    if (setDynamic)
        setDynamic(0);
    if (setThreads)
        setThreads(1);
}

TesseractTextRecognizer::TesseractTextRecognizer(Settings settings)
    : dataPath_(std::move(settings.dataPath)),
      processors_(settings.processors ? settings.processors : &FreeProcessors::system()),
      releaseQuiet_(settings.releaseQuiet)
{
    languages_.append(settings.language);
    for (const QString& other : std::as_const(settings.otherLanguages))
        if (!languages_.contains(other) && languages_.size() < qsizetype(loaded_.size())
            && QFileInfo::exists(modelFile(dataPath_, other)))
            languages_.append(other);
    pools_.resize(std::size_t(languages_.size()));
}

// "Text engines now: eng 2, Latin 1, vie 0 (why)": what the engines hold of
// the memory, and where a recognition's loads went.
void TesseractTextRecognizer::logEngines(const char* why) const
{
    QStringList counts;
    for (qsizetype model = 0; model < languages_.size(); ++model)
        counts << QStringLiteral("%1 %2").arg(languages_[model]).arg(loaded_[std::size_t(model)].load());
    Logger::shared().debug(QStringLiteral("Text engines now: %1 (%2)").arg(counts.join(QStringLiteral(", ")),
                                                                           QString::fromLatin1(why)));
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    stopLoadingAhead();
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

void TesseractTextRecognizer::loadAhead()
{
    std::scoped_lock lock(aheadMutex_);
    if (stopping_ || loadingAhead_)
        return;
    if (ahead_.joinable())
        ahead_.join();  // done: the engines were let go since
    loadingAhead_ = true;
    ahead_ = std::thread([this] {
        loadEnginesAhead();
        loadingAhead_ = false;
    });
}

bool TesseractTextRecognizer::abandonLoading()
{
    {
        std::scoped_lock gate(loadGate_);
        stopping_ = true;
    }
    renewWake_.notify_all();
    std::scoped_lock gate(loadGate_);
    return loadsUnderWay_ > 0;
}

void TesseractTextRecognizer::stopLoadingAhead()
{
    stopping_ = true;
    waitUntilLoadedAhead();
    std::thread renewer;
    {
        std::scoped_lock lock(renewMutex_);
        renewer = std::move(renewer_);
    }
    renewWake_.notify_all();
    if (renewer.joinable())
        renewer.join();
}

// An engine grows as it reads: the network's scratch space, sized for the
// longest line it ever read, and what each page leaves allocated, about ten
// megabytes an engine after a few full screens, which nothing short of
// ending the engine gives back. The program keeps its first engine loaded
// for the next recognition, so after a few seconds without one it is
// replaced with a fresh one, at a low priority, and every other engine
// goes: renewed too, each cost a load after every recognition (one per
// thread the recognition read on, and one per further model it used), for
// a next recognition that mostly never comes before the quiet spell lets
// them go; one that needs them loads them again, side by side.
void TesseractTextRecognizer::noteRecognition()
{
    {
        std::scoped_lock lock(renewMutex_);
        ++recognitions_;
        lastRecognition_ = std::chrono::steady_clock::now();
        if (!renewer_.joinable() && !stopping_)
            renewer_ = std::thread([this] { renewEnginesWhenQuiet(); });
    }
    renewWake_.notify_all();
}

// Engines kept loaded hold tens of megabytes that a user who reads text now
// and then needs for seconds a day: after a few minutes without a
// recognition they all go (the first recognition after that loads its
// engine again, a fraction of a second).
void TesseractTextRecognizer::renewEnginesWhenQuiet()
{
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
    std::unique_lock lock(renewMutex_);
    quint64 renewed = 0;
    bool released = true;  // nothing to let go before the first recognition
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        if (recognitions_ != renewed) {
            released = false;
            const auto due = lastRecognition_ + renewalQuiet;
            if (now < due) {
                renewWake_.wait_until(lock, due);
                continue;
            }
            renewed = recognitions_;
            lock.unlock();
            renewEngines();
            lock.lock();
            continue;
        }
        if (released) {
            renewWake_.wait(lock);
            continue;
        }
        const auto due = lastRecognition_ + releaseQuiet_;
        if (now < due) {
            renewWake_.wait_until(lock, due);
            continue;
        }
        released = true;
        lock.unlock();
        releaseEngines();
        lock.lock();
    }
}

void TesseractTextRecognizer::releaseEngines()
{
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> ended;
    {
        // No recognition runs while the first model's lock is held, and
        // none has a further model's engine lent out.
        std::scoped_lock lock(mutex_, poolMutex_);
        for (const Pool& pool : pools_)
            if (pool.loading > 0 || pool.idle.size() != pool.engines.size())
                return;
        for (auto& engine : engines_)
            if (engine)
                ended.push_back(std::move(engine));
        engines_.clear();
        prepared_ = false;
        prepareError_.clear();
        for (Pool& pool : pools_) {
            for (auto& engine : pool.engines)
                ended.push_back(std::move(engine));
            pool.engines.clear();
            pool.idle.clear();
            pool.data = QByteArray();
            pool.failed = false;
        }
        for (std::atomic<int>& count : loaded_)
            count = 0;
    }
    for (auto& engine : ended)
        engine->End();
    const auto count = ended.size();
    ended.clear();
    // The word lists and tables engines share outlive them in the library's
    // own cache; with no engine left, nothing uses them.
    if (count > 0)
        tesseract::TessBaseAPI::ClearPersistentCache();
    malloc_trim(0);
    if (count > 0) {
        Logger::shared().info(QStringLiteral("Text models let go after a quiet spell: %1 engine(s)").arg(count));
        logEngines("let go after a quiet spell");
    }
}

void TesseractTextRecognizer::renewEngines()
{
    // The first model's first engine, loaded outside the lock, so a
    // recognition meanwhile waits only for the swap; the others go.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> ended;
    bool renew = false;
    {
        std::scoped_lock lock(mutex_, poolMutex_);
        renew = !engines_.empty() && engines_.front();
        for (std::size_t index = 1; index < engines_.size(); ++index)
            if (engines_[index]) {
                ended.push_back(std::move(engines_[index]));
                --loaded_[0];
            }
        // A further model's engines go where none is lent out.
        for (std::size_t model = 1; model < pools_.size(); ++model) {
            Pool& pool = pools_[model];
            if (pool.engines.empty() || pool.loading > 0 || pool.idle.size() != pool.engines.size())
                continue;
            for (auto& engine : pool.engines)
                ended.push_back(std::move(engine));
            pool.engines.clear();
            pool.idle.clear();
            loaded_[model] = 0;
        }
    }
    for (auto& engine : ended)
        engine->End();
    ended.clear();
    if (renew && !stopping_) {
        QString error;
        std::unique_ptr<tesseract::TessBaseAPI> fresh = loadEngine(languages_.front(), &error, modelData(languages_.front()));
        if (fresh) {
            {
                std::scoped_lock lock(mutex_);
                if (!engines_.empty())
                    std::swap(engines_.front(), fresh);
            }
            if (fresh)
                fresh->End();
        }
    }
    // What the ended engines and the recognitions' threads freed goes back
    // to the system: glibc keeps freed memory in each thread's arena.
    malloc_trim(0);
    logEngines("renewed after a recognition");
}

void TesseractTextRecognizer::waitUntilLoadedAhead()
{
    std::scoped_lock lock(aheadMutex_);
    if (ahead_.joinable())
        ahead_.join();
}

void TesseractTextRecognizer::loadEnginesAhead()
{
    // Nobody waits for this load (a recognition meanwhile loads what it needs
    // itself): it takes what processor time the interface and whatever else
    // the user runs leave over.
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || prepared_)
            return;  // a recognition is loading it, or it is loaded
    }
    Logger::shared().info(QStringLiteral("Loading text model %1 ahead").arg(languages_.front()));
    QElapsedTimer took;
    took.start();
    // Loaded outside the lock: a recognition never waits for a thread of
    // low priority.
    QString error;
    std::unique_ptr<tesseract::TessBaseAPI> engine = loadEngine(languages_.front(), &error);
    std::scoped_lock lock(mutex_);
    if (!engine || prepared_) {
        if (engine)
            engine->End();
        return;  // the first recognition says why it cannot load
    }
    prepared_ = true;
    prepareError_.clear();
    engines_.clear();
    engines_.push_back(std::move(engine));
    loaded_[0] = 1;
    Logger::shared().info(QStringLiteral("Text model %1 loaded ahead in %2 ms").arg(languages_.front()).arg(took.elapsed()));
    logEngines("loaded ahead");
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
    {
        std::scoped_lock gate(loadGate_);
        if (stopping_)
            return cannotLoad();  // the program is ending
        ++loadsUnderWay_;
    }
    struct UnderWay {
        const TesseractTextRecognizer* recognizer;
        ~UnderWay()
        {
            std::scoped_lock gate(recognizer->loadGate_);
            --recognizer->loadsUnderWay_;
        }
    } underWay{this};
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
    loaded_[0] = 1;
    logEngines("loaded for a recognition");
    return {};
}

tesseract::TessBaseAPI* TesseractTextRecognizer::engineLocked(std::size_t index)
{
    // Filled on first use by the thread that reads with it, so engines load
    // side by side, and only as many as a picture's strips keep busy.
    auto& slot = engines_[index];
    if (!slot) {
        QString error;
        slot = loadEngine(languages_.front(), &error);
        if (slot) {
            ++loaded_[0];
            logEngines("loaded for a recognition");
        }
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
        // Another engine, up to one per thread that reads: a screen of
        // another language has most of its lines read again, and engines
        // shared in turn would make the reading threads wait on each other.
        // Without the Latin-script model's large word list an engine loads
        // in a fraction of a second and holds about ten megabytes.
        if (pool.engines.size() + std::size_t(pool.loading) < std::size_t(threads_)) {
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
            ++loaded_[language];
            logEngines("loaded for a recognition");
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

// Threads past the free processors only wait their turn beside the
// machine's other work, and each costs the processor time of its engine's
// load and of a share of the reading it repeats (the plain reading and the
// clean-up's run side by side only where there are two processors for
// them).
int TesseractTextRecognizer::engineLimit()
{
    return std::clamp(processors_->count(), 1, maximumEngines);
}

void TesseractTextRecognizer::useThreads(int threads)
{
    threads_ = threads;
    Logger::shared().info(QStringLiteral("Reading text on %1 thread(s)").arg(threads));
    if (engines_.size() < std::size_t(threads))
        engines_.resize(std::size_t(threads));
}

// The spell before a recognition may hold work that has ended as it starts
// (a program the user ran meanwhile, another reading): once the recognition
// has run long enough to tell, its further readings take the processors free
// over its own spell, this process's work left out. A processor that other
// work keeps a few per cent busy is free.
void TesseractTextRecognizer::recountThreads()
{
    if (const int free = engineLimit(); free != threads_)
        useThreads(free);
}

double TesseractTextRecognizer::upscaleFactor(int medianLineHeight, int height)
{
    if (medianLineHeight <= 0 || medianLineHeight >= height)
        return 1;
    return std::min(3.0, double(height) / medianLineHeight);
}



QList<ReadingMerge::ReadLine> TesseractTextRecognizer::readStrip(tesseract::TessBaseAPI& api, const QImage& gray,
                                                                 const Strip& strip, double scale, const QSize& original)
{
    QList<RecognizedLine> lines;
    const QImage cut = PictureCleanUp::enlarged(gray.copy(strip.area), scale);
    QImage framed(cut.width() + 2 * stripMargin, cut.height() + 2 * stripMargin, QImage::Format_Grayscale8);
    framed.fill(255);
    for (int y = 0; y < cut.height(); ++y)
        std::copy_n(cut.constScanLine(y), cut.width(), framed.scanLine(y + stripMargin) + stripMargin);

    api.SetImage(framed.constBits(), framed.width(), framed.height(), 1, static_cast<int>(framed.bytesPerLine()));
    api.SetSourceResolution(screenResolution);
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return {};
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
                const double x = (left - stripMargin) / scale + strip.area.x();
                const double y = (top - stripMargin) / scale + strip.area.y();
                const double w = (right - left) / scale, h = (bottom - top) / scale;
                // Tesseract counts from the top; our boxes count from the bottom.
                line.boundingBox = QRectF(x / width, (height - y - h) / height, w / width, h / height);
                lines.append(line);
                boxes.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
                readings.append(Reading{});
            }
            if (!readings.isEmpty() && !it->Empty(tesseract::RIL_WORD))
                readings.last().addWordsAt(*it);
        } while (it->Next(tesseract::RIL_WORD));
    }
    it.reset();
    api.Clear();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (readings[i].cut)
            lines[i].text = readings[i].text;

    QList<ReadingMerge::ReadLine> read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].text.isEmpty())
            continue;
        const QRect area = boxes[i].adjusted(-stripMargin / 2, -stripMargin / 2, stripMargin / 2, stripMargin / 2)
                               .intersected(framed.rect());
        readings[i].text = lines[i].text;
        // Words stand where they are in the picture as it was.
        const ReadingMerge::LineSource source{framed, area, readings[i], scale, stripMargin, strip.area.x()};
        read.append({lines[i], source.placed(readings[i].wordList), source});
    }
    return read;
}

// A line that may be of another language (a word of it is no word of the
// first model's and either has accents, or was read unsurely, or the whole
// line was; or many of its words are no words of the first model's) is read
// again with the Latin-script model, whose words take the place of the
// first model's that are no words of its own, or that it read as the same
// word with accents (see LineReading::withOtherWords()); where one model read as one word
// what the other read as two, the surer of the two readings is kept there.
// The Latin-script model reads English about as surely as the English model,
// so a line the English model read right stays as it read it. Where the
// Latin-script model read the line unsurely too, the Vietnamese model reads
// it: the Latin-script model reads Vietnamese without its stacked accents,
// less surely than its own languages. Its reading is kept where it is about
// as sure and its words are Vietnamese ones. It reads a line only where the
// model before it put an accent somewhere on it: nearly every Vietnamese
// word has one, and the Latin-script model reads some of them, where on a
// terminal's listing of names and dates, which no model reads surely, it
// reads none, and the Vietnamese model was a third reading of every line.
TesseractTextRecognizer::Reading TesseractTextRecognizer::readWithFurtherModels(const QImage& picture,
                                                                                const QRect& area, Reading first)
{
    Reading best = std::move(first);
    const bool otherLanguage = best.unlisted() >= otherLanguageShare;
    if (!best.doubtful && !best.accented && !(best.foreign && best.mean < sureLineConfidence) && !otherLanguage)
        return best;
    double sureness = best.mean;  // of the last model's own reading
    bool accentsSeen = true;          // by the last model that read the line
    for (std::size_t model = 1; model < pools_.size(); ++model) {
        if (model > 1 && (sureness >= sureLineConfidence || !accentsSeen))
            break;
        tesseract::TessBaseAPI* other = borrowEngine(model);
        if (!other)
            continue;
        Reading again;
        if (area.height() < smallAccentedLine) {
            const QImage big = PictureCleanUp::enlarged(picture.copy(area), 2.0);
            again = LineReading::readLine(*other, big, big.rect());
            for (Reading::Word& word : again.wordList) {
                word.left = word.left / 2 + area.left();
                word.right = word.right / 2 + area.left();
            }
        } else {
            again = LineReading::readLine(*other, picture, area);
        }
        giveBack(model, other);
        if (again.text.isEmpty())
            continue;
        sureness = again.mean;
        accentsSeen = WordForms::hasAccentedLetter(again.text);
        if (model == 1) {
            best = LineReading::withOtherWords(best, again, otherLanguage || best.accented);
            continue;
        }
        if (again.mean >= best.mean - laterModelSlack && again.letterWords > 0
            && again.wordsInList >= laterModelWordsInList * again.letterWords)
            best = std::move(again);
    }
    return best;
}


void TesseractTextRecognizer::settleCleaned(QList<ReadingMerge::ReadLine>& lines, const QImage& original, const QImage& gray,
                                            bool flattened, bool onlyEvenGroundTurned, double scale, Engines engines,
                                            const QList<QRect>& surelyRead)
{
    // Where the clean-up changed the picture, its layout may have missed
    // lines or cut them short that the picture as it was shows whole.
    // Both of the engine's ways of telling ink from ground: its global one
    // misses dark text on the darker end of a gradient, its adaptive one
    // breaks a grainy ground into specks. Dark panels of even ground turned
    // light need no second look: no line runs across their edges.
    QList<QRect> otherLines;
    if (gray != original && (flattened || !onlyEvenGroundTurned))
        if (tesseract::TessBaseAPI* api = engineLocked(engines.first))
            otherLines = PageLayout::lineBoxes(*api, original, false) + PageLayout::lineBoxes(*api, original, true);
    QList<RecognizedLine> read;
    for (const ReadingMerge::ReadLine& line : std::as_const(lines))
        read.append(line.line);
    QList<LineInDoubt> doubts = linesInDoubt(read, otherLines, gray, original);
    doubts.removeIf([&](const LineInDoubt& doubt) {
        return std::any_of(surelyRead.cbegin(), surelyRead.cend(), [&](const QRect& plain) {
            return LineGeometry::sameLine(plain, doubt.box) && LineGeometry::runsAlong(plain, doubt.box);
        });
    });
    settleDoubts(lines, doubts, original, scale, engines);
}

void TesseractTextRecognizer::readSideBySide(std::vector<FurtherReading>& lines)
{
    if (lines.empty())
        return;
    std::atomic<std::size_t> next{0};
    const int readers = int(std::min<std::size_t>(std::size_t(threads_), lines.size()));
    const auto read = [&] {
        keepOpenMpToThisThread();
        for (std::size_t k = next++; k < lines.size(); k = next++)
            lines[k].best = readWithFurtherModels(*lines[k].picture, lines[k].area, lines[k].first);
    };
    std::vector<std::thread> others;
    for (int r = 1; r < readers; ++r)
        others.emplace_back(read);
    read();
    for (std::thread& other : others)
        other.join();
}

void TesseractTextRecognizer::readCleanedWithFurtherModels(QList<ReadingMerge::ReadLine>& lines,
                                                           const QList<PlainLine>& plain, bool rows, const QSize& size)
{
    const QList<bool> mergedWordByWord =
        rows ? ReadingMerge::mergedWordByWord(plain, lines, size) : QList<bool>(lines.size(), false);
    std::vector<FurtherReading> further;
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ReadingMerge::LineSource& source = lines[i].source;
        if (mergedWordByWord[i] || source.picture.isNull())
            continue;
        further.push_back({&source.picture, source.area, source.first, {}});
        at.push_back(i);
    }
    readSideBySide(further);
    for (std::size_t k = 0; k < further.size(); ++k) {
        ReadingMerge::ReadLine& line = lines[at[k]];
        const Reading& best = further[k].best;
        if (best.text != line.line.text) {
            line.line.text = best.text;
            line.line.confidence = best.mean;
        }
        line.words = line.source.placed(best.wordList);
        line.source = {};
    }
}

void TesseractTextRecognizer::readPlainWithFurtherModels(QList<RecognizedLine>& lines,
                                                         QList<QList<Reading::Word>>& words,
                                                         const QList<PlainRead>& plain,
                                                         const QList<qsizetype>& plainAt,
                                                         const QList<Reading>& mergedAt, const QImage& original)
{
    std::vector<FurtherReading> further;
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (plainAt[i] < 0)
            continue;
        const PlainRead& read = plain[plainAt[i]];
        const Reading& first = mergedAt[i].wordList.isEmpty() ? read.reading : mergedAt[i];
        QRect box = read.box;
        for (const Reading::Word& word : first.wordList) {
            box.setLeft(std::min(box.left(), word.left));
            box.setRight(std::max(box.right(), word.right));
        }
        const QRect area = box.adjusted(-stripMargin / 2, -stripMargin / 2, stripMargin / 2, stripMargin / 2)
                               .intersected(original.rect());
        further.push_back({&original, area, first, {}});
        at.push_back(i);
    }
    readSideBySide(further);
    for (std::size_t k = 0; k < further.size(); ++k) {
        const FurtherReading& reading = further[k];
        if (reading.best.text != reading.first.text && LineReading::keepsSureWords(reading.first, reading.best)) {
            lines[at[k]].text = reading.best.text;
            lines[at[k]].confidence = reading.best.confidence();
            if (at[k] < words.size())
                words[at[k]] = reading.best.wordList;
        }
    }
}

TesseractTextRecognizer::PlainOutcome TesseractTextRecognizer::readPlainThenHelp(const PreparedPicture& picture,
                                                                                StripQueue& cleaned)
{
    keepOpenMpToThisThread();
    PlainOutcome outcome;
    tesseract::TessBaseAPI* api = engineLocked(0);
    if (!api)
        return outcome;
    outcome.lines = PlainReading::read(*api, picture.colour, picture.resolution);
    std::vector<int> heights;
    for (const PlainRead& read : std::as_const(outcome.lines))
        heights.push_back(read.box.height());
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        outcome.lineHeight = heights[heights.size() / 2];
    }
    // Done with it, the first engine takes on the clean-up's strips still
    // unread: on a dark screen the clean-up's reading of few, wide, enlarged
    // rows outlasts the plain one.
    if (cleaned.isOpen())
        readQueue(*api, cleaned, picture.gray.size());
    return outcome;
}

void TesseractTextRecognizer::readQueue(tesseract::TessBaseAPI& api, StripQueue& queue, const QSize& size)
{
    for (qsizetype i = queue.take(); i >= 0; i = queue.take())
        queue.put(i, readStrip(api, queue.picture(), {queue.strip(i)}, queue.scale(), size));
}

void TesseractTextRecognizer::readQueueOn(std::size_t engine, StripQueue& queue, const QSize& size)
{
    keepOpenMpToThisThread();
    // An engine that fails to load leaves its share to the others.
    if (tesseract::TessBaseAPI* api = engineLocked(engine))
        readQueue(*api, queue, size);
}

std::optional<double> TesseractTextRecognizer::readCleaned(Engines engines, const QImage& gray, bool rows,
                                                           int readable, StripQueue& queue, const QSize& size)
{
    tesseract::TessBaseAPI* api = engineLocked(engines.first);
    if (!api)
        return std::nullopt;
    int lineHeight = 0;
    QList<QRect> strips = PageLayout::strips(*api, gray, &lineHeight, screenResolution, nullptr, rows);
    const double scale = upscaleFactor(lineHeight, readable);
    const qsizetype count = strips.size();
    queue.open(gray, scale, std::move(strips));
    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min<qsizetype>(engines.count, count); ++i)
        helpers.emplace_back(&TesseractTextRecognizer::readQueueOn, this, engines.first + std::size_t(i),
                             std::ref(queue), size);
    readQueueOn(engines.first, queue, size);
    for (std::thread& helper : helpers)
        helper.join();
    return scale;
}
