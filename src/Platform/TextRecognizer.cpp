#include "Platform/TextRecognizer.h"

#include "Platform/TesseractTextRecognizer.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>

TextRecognizer& TextRecognizer::shared()
{
    // Never destroyed: ending its engines in the exit handlers raced
    // Tesseract's own caches, which the library tears down there too (a crash
    // at the end of a run). abandonLoading() is the orderly end.
    static TesseractTextRecognizer* recognizer = new TesseractTextRecognizer(TesseractTextRecognizer::Settings{});
    return *recognizer;
}

// The pool thread never touches `context`: the GUI thread may delete it at
// any moment, between any check and any use there. The result goes to a relay
// that lives on the caller's thread and that only that thread deletes; the
// relay asks there whether the context is still alive.
void TextRecognizer::recognizeAsync(const QImage& image, QObject* context,
                                    std::function<void(const TextRecognitionResult&)> done)
{
    auto* relay = new QObject;  // deletes itself once the result is handled
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([this, image, relay, guard, done = std::move(done)] {
        TextRecognitionResult result;
        try {
            result = recognize(image);
        } catch (const std::exception& e) {
            result = TextRecognitionResult::failure(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            result = TextRecognitionResult::failure(QStringLiteral("unknown error in the text engine"));
        }
        QMetaObject::invokeMethod(relay, [relay, guard, done, result] {
            if (guard)
                done(result);
            relay->deleteLater();
        }, Qt::QueuedConnection);
    });
}
