/*
 * Turns a recognizer's lines into one string by a background route and a blocking one. The
 * background route wraps the outcome in a Result, and the clipboard route is built on it, copying
 * first and reporting afterwards. The blocking route calls the recognizer directly once the thread
 * check has passed. The manager holds only a reference to the recognizer, which must outlive it.
 */
#include "Utilities/OCRManager.h"

#include "Core/Logger.h"
#include "Platform/TextRecognizer.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QThread>

namespace {

// The GUI thread is taken to be the one the application object lives in. With no application
// object the answer is false, so a blocking read goes ahead.
bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

OCRManager& OCRManager::shared()
{
    static OCRManager manager(TextRecognizer::shared());
    return manager;
}

OCRManager::OCRManager(TextRecognizer& recognizer)
    : recognizer_(recognizer)
{
}

// Lines reading "Total", "" and "42" give "Total", a line feed and "42", with no trailing feed. No
// lines at all give an empty string.
QString OCRManager::joinedText(const QList<RecognizedLine>& lines)
{
    QStringList texts;
    for (const RecognizedLine& line : lines) {
        if (!line.text.isEmpty())
            texts.append(line.text);
    }
    return texts.join(u'\n');
}

void OCRManager::recognizeText(const QImage& image, Completion completion, QObject* context)
{
    QObject* receiver = context ? context : QCoreApplication::instance();
    recognizer_.recognizeAsync(image, receiver, [completion = std::move(completion)](const TextRecognitionResult& result) {
        if (!completion)
            return;
        // Only an engine error becomes a failure; a picture without text succeeds with an empty
        // string, which callers have to test for themselves.
        if (!result.succeeded())
            completion(Result<QString>::failure(result.error));
        else
            completion(joinedText(result.lines));
    });
}

std::optional<QString> OCRManager::recognizeTextSync(const QImage& image)
{
    if (onGuiThread()) {
        Logger::shared().warning(QStringLiteral("recognizeTextSync called on main thread; returning nil to avoid UI stall"));
        return std::nullopt;
    }
    return performSyncRecognition(image);
}

std::optional<QString> OCRManager::performSyncRecognition(const QImage& image)
{
    const TextRecognitionResult result = recognizer_.recognize(image);
    if (!result.succeeded()) {
        Logger::shared().warning(QStringLiteral("Synchronous OCR failed: ") + result.error);
        return std::nullopt;
    }
    return joinedText(result.lines);
}

void OCRManager::copyTextToClipboard(const QImage& image, CopyCompletion completion, QObject* context)
{
    recognizeText(
        image,
        [completion = std::move(completion)](const Result<QString>& text) {
            // The order of the tests matters: the text is read only after ok() holds, and an empty
            // reading stops before the clipboard is touched. The copy happens even when no
            // completion was given.
            const bool copied = text.ok() && !text->isEmpty() && putOnClipboard(*text);
            if (!completion)
                return;
            if (copied)
                completion(true, *text);
            else
                completion(false, std::nullopt);
        },
        context);
}

bool OCRManager::putOnClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto* data = new QMimeData;  // the clipboard takes ownership; one fresh object clears every older format
    data->setText(text);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // On X11 the clipboard is a selection that another program can refuse us;
    // report a copy only once the clipboard really holds our text.
    return clipboard->mimeData(QClipboard::Clipboard) == data || clipboard->text(QClipboard::Clipboard) == text;
}
