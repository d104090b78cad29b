#pragma once

#include "Core/Result.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class TextRecognizer;
struct RecognizedLine;

// Reads the text in any picture as one string, line after line: in the
// background with the answer on the GUI thread, synchronously on a worker
// thread, or straight onto the clipboard. Keeps no state, so calls overlap
// freely.
class OCRManager {
public:
    using Completion = std::function<void(const Result<QString>&)>;
    using CopyCompletion = std::function<void(bool copied, const std::optional<QString>& text)>;

    static OCRManager& shared();  // the shared Tesseract recognizer

    explicit OCRManager(TextRecognizer& recognizer);  // for tests

    // Returns at once; `completion` runs on the GUI thread with the text (empty
    // when the picture holds none) or the engine's error. With a `context`,
    // nothing is called once it is gone.
    void recognizeText(const QImage& image, Completion completion, QObject* context = nullptr);

    // Blocks until the text is read. Refused on the GUI thread, where it would
    // freeze the interface: nothing is returned and a warning is logged.
    std::optional<QString> recognizeTextSync(const QImage& image);

    // Reads the picture and puts its text on the clipboard. `completion` runs
    // on the GUI thread with true and the text once the clipboard holds it,
    // or with false and nothing (an error, no text, or a clipboard that would
    // not take it); the clipboard is left alone unless there is text.
    void copyTextToClipboard(const QImage& image, CopyCompletion completion, QObject* context = nullptr);

    // The lines' texts in the engine's order, one line feed between them;
    // lines without a reading are skipped.
    static QString joinedText(const QList<RecognizedLine>& lines);

private:
    std::optional<QString> performSyncRecognition(const QImage& image);
    static bool putOnClipboard(const QString& text);

    TextRecognizer& recognizer_;
};
