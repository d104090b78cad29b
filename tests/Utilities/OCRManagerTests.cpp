/*
 * Checks how OCRManager turns a recognizer's lines into one text, hands it over by callback or as
 * a return value, and copies it to the clipboard. The first test runs the shared recognizer on
 * rendered images, while the tests of refusals, failures and copying script a fake one so that the
 * outcome is fixed. Callback answers are awaited on the test's own thread, whereas the synchronous
 * form has to be called from a second thread because it refuses the GUI thread. That form reports
 * a refusal or a failure only as nullopt, so the reason is looked up in the log.
 */
#include "Utilities/OCRManager.h"

#include "Core/Logger.h"
#include "support/FakeTextRecognizer.h"
#include "Platform/TesseractTextRecognizer.h"

#include "support/RenderedText.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

QImage twoLines()
{
    return RenderedText::render(QSize(520, 120), {{QStringLiteral("Meeting moved to Thursday"), 20, 16, 42},
                                                  {QStringLiteral("Bring the signed contract"), 20, 16, 92}});
}

QImage blankPage()
{
    QImage blank(300, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
}

QString logText()
{
    // Log lines may still be queued at this point; without the wait the file could lack the very
    // line a test looks for.
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    // A log that cannot be opened reads as empty text, so the caller's contains() check fails
    // instead of the helper.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs the synchronous form on a thread of its own. (QFuture::result() would
// run a queued task on the waiting GUI thread itself.)
std::optional<QString> recognizeOnWorker(OCRManager& manager, const QImage& image)
{
    // The thread writes to this local by reference, which works because join() comes before the
    // return. The calling thread is blocked until then, so the synchronous form must finish
    // without help from its event loop.
    std::optional<QString> text;
    std::thread worker([&] { text = manager.recognizeTextSync(image); });
    worker.join();
    return text;
}

// The outer optional tells whether a callback came within 60 seconds, the inner Result whether
// recognition succeeded. Callers therefore assert on the answer itself before they look at ok().
std::optional<Result<QString>> recognizeAndWait(OCRManager& manager, const QImage& image)
{
    std::optional<Result<QString>> answer;
    QThread* deliveredOn = nullptr;
    manager.recognizeText(image, [&](const Result<QString>& result) {
        answer = result;
        deliveredOn = QThread::currentThread();
    });
    if (!TestEnvironment::waitFor([&] { return answer.has_value(); }, std::chrono::seconds(60)))
        return std::nullopt;
    // An ASSERT macro cannot be used in a function that returns a value, so a wrong thread is
    // recorded as a failure and the answer still goes back.
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    return answer;
}

}  // namespace

TEST(OCRManager, ReadsTwoLinesAsOneTextInTheGuiThreadAndOnAWorker)
{
    OCRManager manager(TextRecognizer::shared());
    const std::optional<Result<QString>> answer = recognizeAndWait(manager, twoLines());
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->ok()) << answer->error().toStdString();
    EXPECT_EQ(answer->value(), QStringLiteral("Meeting moved to Thursday\nBring the signed contract"));

    EXPECT_EQ(recognizeOnWorker(manager, twoLines()), answer->value());

    // A page without text is a success with an empty text, not an error.
    const std::optional<Result<QString>> none = recognizeAndWait(manager, blankPage());
    ASSERT_TRUE(none);
    ASSERT_TRUE(none->ok());
    EXPECT_EQ(none->value(), QString());
    // The optional must hold an empty string here; nullopt would mean that the read was refused or
    // had failed.
    EXPECT_EQ(recognizeOnWorker(manager, blankPage()), QString());
}

TEST(OCRManager, RefusesToReadSynchronouslyOnTheGuiThread)
{
    FakeTextRecognizer recognizer({{{QStringLiteral("never read"), {}, 90}}, {}});
    OCRManager manager(recognizer);
    EXPECT_EQ(manager.recognizeTextSync(twoLines()), std::nullopt);
    // No call to the recognizer shows that the refusal comes before any work is started.
    EXPECT_EQ(recognizer.calls(), 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("recognizeTextSync called on main thread; returning nil to avoid UI stall")));
}

TEST(OCRManager, PassesOnTheEnginesFailure)
{
    FakeTextRecognizer recognizer(TextRecognitionResult::failure(QStringLiteral("the model is damaged")));
    OCRManager manager(recognizer);
    const std::optional<Result<QString>> answer = recognizeAndWait(manager, twoLines());
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error(), QStringLiteral("the model is damaged"));

    // The callback form hands the engine's message to the caller, but the synchronous form has no
    // room for it: it returns nullopt and leaves the message in the log.
    EXPECT_EQ(recognizeOnWorker(manager, twoLines()), std::nullopt);
    EXPECT_TRUE(logText().contains(QStringLiteral("Synchronous OCR failed: the model is damaged")));
}

TEST(OCRManager, JoinsLinesWithOneLineFeedAndSkipsLinesWithoutAReading)
{
    // The line with a null text sits between two good ones. Joining all four would give
    // "first\n\nsecond\nthird", so the expected text proves that the line is dropped before
    // joining.
    const QList<RecognizedLine> lines = {{QStringLiteral("first"), {}, 90}, {QString(), {}, 10},
                                         {QStringLiteral("second"), {}, 80}, {QStringLiteral("third"), {}, 70}};
    EXPECT_EQ(OCRManager::joinedText(lines), QStringLiteral("first\nsecond\nthird"));
    EXPECT_EQ(OCRManager::joinedText({}), QString());
}

TEST(OCRManager, CopiesOnlyWhenThereIsTextAndLeavesTheClipboardAloneOtherwise)
{
    // The clipboard is filled once for all cases, so the case that copies has to stay last: after
    // it the clipboard holds "alpha\nbeta" and the comparison with this text would fail.
    QGuiApplication::clipboard()->setText(QStringLiteral("what the user copied before"));
    struct Case {
        const char* what;
        TextRecognitionResult result;
        bool copied;
    };
    const Case cases[] = {
        {"no text", {}, false},
        {"an engine failure", TextRecognitionResult::failure(QStringLiteral("broken")), false},
        {"two lines", {{{QStringLiteral("alpha"), {}, 90}, {QStringLiteral("beta"), {}, 90}}, {}}, true},
    };
    for (const Case& c : cases) {
        FakeTextRecognizer recognizer(c.result);
        OCRManager manager(recognizer);
        std::optional<std::pair<bool, std::optional<QString>>> answer;
        // The image plays no part, as the fake answers with the case's result even for a blank
        // page.
        manager.copyTextToClipboard(blankPage(), [&](bool copied, const std::optional<QString>& text) {
            answer = {copied, text};
        });
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return answer.has_value(); })) << c.what;
        EXPECT_EQ(answer->first, c.copied) << c.what;
        if (c.copied) {
            EXPECT_EQ(answer->second, QStringLiteral("alpha\nbeta"));
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\nbeta"));
        } else {
            EXPECT_EQ(answer->second, std::nullopt) << c.what;
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("what the user copied before")) << c.what;
        }
    }
}
