#pragma once

#include "Platform/TextRecognizer.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <mutex>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

// Text recognition with Tesseract 5's LSTM engine. The engines are loaded
// once, on the first recognition (or prepare()), never on the GUI thread, and
// are shared by every caller one recognition at a time. The page layout is
// found once; its text blocks, cut into runs of lines, are then read in
// parallel, one engine per thread. Light text on dark ground (terminals,
// editors, dark themes) is turned dark on light first, area by area, because
// the layout pass does not see it as text otherwise.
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

    // Line height in pixels under which text is enlarged before recognition:
    // the engine reads lines from this height on as well as enlarged ones.
    static constexpr int smallTextLineHeight = 12;

    // The factor the picture is enlarged by for text whose lines are
    // `medianLineHeight` pixels high (1 = as is).
    static int upscaleFactor(int medianLineHeight);

    // Turns areas of a gray picture where most pixels are dark into their
    // negative; whether any area was turned.
    static bool turnDarkAreasLight(QImage& gray);
    // `gray` (8-bit) enlarged `factor` times with bilinear sampling.
    static QImage enlarged(const QImage& gray, int factor);

    // A rectangle of the picture read as one block of text.
    struct Piece {
        QRect area;
    };

private:
    QString prepareLocked();
    std::unique_ptr<tesseract::TessBaseAPI> loadEngine(QString* error) const;
    QList<Piece> layoutLocked(const QImage& gray, int* medianLineHeight);
    QList<RecognizedLine> readPiece(tesseract::TessBaseAPI& api, const QImage& gray, const Piece& piece,
                                    int scale, const QSize& original) const;

    QString dataPath_;
    QString language_;
    std::mutex mutex_;
    // The first engine also finds the layout.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines_;
    bool prepared_ = false;
    QString prepareError_;
};
