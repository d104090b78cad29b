#include "Platform/TextRecognizer.h"

#include "Platform/TesseractTextRecognizer.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>

TextRecognizer& TextRecognizer::shared()
{
    static TesseractTextRecognizer recognizer;
    return recognizer;
}

void TextRecognizer::recognizeAsync(const QImage& image, QObject* context,
                                    std::function<void(const TextRecognitionResult&)> done)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([this, image, guard, done = std::move(done)] {
        TextRecognitionResult result;
        try {
            result = recognize(image);
        } catch (const std::exception& e) {
            result = TextRecognitionResult::failure(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            result = TextRecognitionResult::failure(QStringLiteral("unknown error in the text engine"));
        }
        QObject* target = guard.data();
        if (!target)
            return;
        // A queued call on a context that is deleted before it runs is dropped by Qt.
        QMetaObject::invokeMethod(target, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}
