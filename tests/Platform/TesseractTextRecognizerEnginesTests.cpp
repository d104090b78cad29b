// The text engines' life: when they load, when their memory goes back, and
// how the program leaves a load it cannot stop.
#include "Platform/TesseractTextRecognizer.h"

#include "support/ConfinedProcessors.h"
#include "support/FixedFreeProcessors.h"
#include "support/RecognizedTexts.h"
#include "support/RenderedText.h"
#include "support/TestEnvironment.h"
#include "support/RecognizerLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Kept loaded for the next recognition, the engines held about 165 MB for
// the rest of the run after one recognition, against 56 MB before it. After
// a quiet spell every engine goes; the next recognition loads again and
// reads as well.
TEST(TesseractTextRecognizerEngines, EveryEngineGoesAfterAQuietSpellAndTheNextRecognitionReadsAsWell)
{
    TesseractTextRecognizer::Settings settings;
    settings.releaseQuiet = std::chrono::milliseconds(200);
    TesseractTextRecognizer recognizer(settings);
    const RecognizerLog log;
    const QStringList sentences = {QStringLiteral("Quarterly report for the northern region"),
                                   QStringLiteral("Grüße aus München: die Straße ist schön")};
    const QImage page = RenderedText::render(QSize(600, 110), {{sentences[0], 18, 20, 40}, {sentences[1], 18, 20, 76}});
    const TextRecognitionResult first = recognizer.recognize(page);
    ASSERT_TRUE(first.succeeded()) << first.error.toStdString();
    EXPECT_EQ(textsOf(first), sentences);
    EXPECT_GT(log.engines(3).value(0), 0);

    // The engines are renewed a few seconds after a recognition, and let go
    // once the quiet has lasted.
    ASSERT_TRUE(log.waitFor(QStringLiteral("let go after a quiet spell"))) << "the engines were kept";
    EXPECT_EQ(log.engines(3), QList<int>({0, 0, 0}));

    const TextRecognitionResult again = recognizer.recognize(page);
    ASSERT_TRUE(again.succeeded()) << again.error.toStdString();
    EXPECT_EQ(textsOf(again), sentences);
}

// A few seconds after a recognition the first engine is renewed and every
// other goes: each renewed as well cost a load after every recognition, on
// a machine of many processors more processor time than the recognition
// itself, for a next one that mostly never came.
TEST(TesseractTextRecognizerEngines, AfterARecognitionOnlyTheFirstEngineIsRenewed)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    ConfinedProcessors two(2);
    ASSERT_TRUE(two.confined());
    FixedFreeProcessors allFree;
    TesseractTextRecognizer::Settings settings;
    settings.processors = &allFree;
    TesseractTextRecognizer recognizer(settings);
    const RecognizerLog log;
    const QStringList sentences = {QStringLiteral("Quarterly report for the northern region"),
                                   QStringLiteral("Grüße aus München: die Straße ist schön")};
    // Light on dark: read plainly and cleaned up, on two engines.
    QImage page = RenderedText::render(QSize(600, 110), {{sentences[0], 18, 20, 40}, {sentences[1], 18, 20, 76}});
    page.invertPixels();
    const TextRecognitionResult first = recognizer.recognize(page);
    ASSERT_TRUE(first.succeeded()) << first.error.toStdString();
    EXPECT_EQ(textsOf(first), sentences);
    const QList<int> used = log.engines(3);
    ASSERT_EQ(used.value(0), 2) << "the recognition read on one engine only";

    ASSERT_TRUE(log.waitFor(QStringLiteral("renewed after a recognition")));
    EXPECT_EQ(log.engines(3), QList<int>({1, 0, 0}));

    const TextRecognitionResult again = recognizer.recognize(page);
    ASSERT_TRUE(again.succeeded()) << again.error.toStdString();
    EXPECT_EQ(textsOf(again), sentences);
}

// The engine's load cannot be interrupted, and on a busy machine takes
// seconds: the ending once waited for it, holding the single-instance lock,
// and the user's next start gave up. Now the ending only asks whether a load
// is still under way (the process then ends without its exit handlers); with
// none under way it ends as usual.
TEST(TesseractTextRecognizerEngines, AbandoningNeverWaitsForALoadAndSaysWhetherOneIsUnderWay)
{
    // A model file that is a pipe: the load waits in reading it until the
    // test writes, as a load stalls on a busy machine.
    QTemporaryDir models;
    ASSERT_TRUE(models.isValid());
    const QByteArray pipe = QFile::encodeName(models.path() + QStringLiteral("/eng.traineddata"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

    const struct {
        const char* when;
        bool loading;
    } cases[] = {
        {"nothing loads", false},
        {"a load is under way", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        TesseractTextRecognizer::Settings settings;
        settings.dataPath = models.path();
        settings.otherLanguages = {};
        TesseractTextRecognizer recognizer(settings);
        const RecognizerLog log;
        // Opened by the loading thread, the pipe holds it in reading until
        // the test writes and closes its end.
        int writer = -1;
        if (c.loading) {
            recognizer.loadAhead();
            ASSERT_TRUE(TestEnvironment::waitFor([&] {
                writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0;  // only once a reader has it open
            }));
        }
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(recognizer.abandonLoading(), c.loading);
        EXPECT_LT(took.elapsed(), 1000) << "abandoning waited for the load";
        recognizer.loadAhead();  // nothing starts once abandoned
        if (c.loading) {
            // Let the stalled load end (on a file that is no model) so the
            // recognizer can be destroyed, which waits for it.
            ASSERT_EQ(::write(writer, "no model", 8), 8);
            ::close(writer);
        }
        EXPECT_EQ(log.engines(1), QList<int>({0}));
    }
}
