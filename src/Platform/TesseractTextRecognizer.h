#pragma once

#include "Platform/TextRecognizer.h"

#include <memory>
#include <mutex>

namespace tesseract {
class TessBaseAPI;
}

// Text recognition with Tesseract 5's LSTM engine. The engine is loaded once,
// on the first recognition (or prepare()), never on the GUI thread, and is
// shared by every caller one recognition at a time.
class TesseractTextRecognizer : public TextRecognizer {
public:
    static constexpr const char* defaultDataPath = "/usr/share/tesseract-ocr/5/tessdata";

    explicit TesseractTextRecognizer(QString dataPath = QString::fromLatin1(defaultDataPath),
                                     QString language = QStringLiteral("eng"));
    ~TesseractTextRecognizer() override;

    TextRecognitionResult recognize(const QImage& image) override;

    // Loads the model now; returns an empty string on success, else why not.
    // Safe to call more than once and from any thread but the GUI's.
    QString prepare();

    // Line height in pixels under which text is enlarged before recognition.
    static constexpr int smallTextLineHeight = 16;

    // The factor the picture is enlarged by for text whose lines are
    // `medianLineHeight` pixels high (1 = as is).
    static int upscaleFactor(int medianLineHeight);

private:
    QString prepareLocked();
    int medianLineHeightLocked();
    QList<RecognizedLine> readLinesLocked(const QSize& original, int scale);

    QString dataPath_;
    QString language_;
    std::mutex mutex_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool prepared_ = false;
    QString prepareError_;
};
