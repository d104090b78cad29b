// Handing a recognition's result back to the window that asked for it. The
// window may close, and be deleted on the GUI thread, at any moment while its
// text is recognised on a pool thread, even at the very moment the result is
// handed back; a crash by signal was seen there.
#include "Platform/TextRecognizer.h"

#include "support/FakeTextRecognizer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>

namespace {

const TextRecognitionResult oneLine{{RecognizedLine{QStringLiteral("total 42"), QRectF(0.1, 0.1, 0.5, 0.2), 91}}, {}};

// Runs every event the pool's work has posted, once the pool is idle.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs `atTheEnd` on the pool thread as each recognition ends, just before
// its result is handed back.
class EndingRecognizer : public FakeTextRecognizer {
public:
    using FakeTextRecognizer::FakeTextRecognizer;
    std::function<void()> atTheEnd;

    TextRecognitionResult recognize(const QImage& image) override
    {
        TextRecognitionResult result = FakeTextRecognizer::recognize(image);
        if (atTheEnd)
            atTheEnd();
        return result;
    }
};

}  // namespace

TEST(TextRecognizer, AContextDeletedAsItsResultIsHandedBackGetsNothingAndNothingBreaks)
{
    EndingRecognizer recognizer(oneLine);
    auto* context = new QObject;
    std::atomic<bool> deleted = false;
    QSemaphore contextGone;
    // Between the end of the recognition and the hand-over, the GUI thread
    // deletes the context; the pool thread goes on only once it is gone.
    recognizer.atTheEnd = [&] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] {
            delete context;
            deleted = true;
            contextGone.release();
        }, Qt::QueuedConnection);
        contextGone.acquire();
    };
    int handed = 0;
    recognizer.recognizeAsync(QImage(8, 8, QImage::Format_RGB32), context, [&](const TextRecognitionResult&) { ++handed; });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return deleted.load(); }));
    settle();
    recognizer.atTheEnd = {};
    EXPECT_EQ(handed, 0);

    // A context that stays gets its result, on its own thread.
    QObject alive;
    std::optional<TextRecognitionResult> result;
    bool onItsThread = false;
    recognizer.recognizeAsync(QImage(8, 8, QImage::Format_RGB32), &alive, [&](const TextRecognitionResult& r) {
        result = r;
        onItsThread = QThread::currentThread() == alive.thread();
    });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(result->lines, oneLine.lines);
    EXPECT_TRUE(onItsThread);
}
