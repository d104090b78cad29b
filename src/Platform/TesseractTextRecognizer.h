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

// Text recognition with Tesseract 5's LSTM engine. The first engine is loaded
// on the first recognition (or prepare()), never on the GUI thread; the others,
// one per thread up to the number of processors, as a picture first needs
// them. All are shared by every caller one recognition at a time. The page
// layout is found once; its text blocks, cut into runs of lines, are then read
// in parallel, one engine per thread (an engine is not safe to share). Light text on dark ground (terminals,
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
    // Smaller text is enlarged to just this height: further only costs time,
    // since every line is scaled to the network's own height anyway.
    static constexpr int smallTextLineHeight = 12;

    // The factor the picture is enlarged by for text whose lines are
    // `medianLineHeight` pixels high (1 = as is, at most 3).
    static double upscaleFactor(int medianLineHeight);
    // How many engines read at most at once: one per processor, within reason.
    static int engineLimit();

    // Turns areas of a gray picture where most pixels are dark into their
    // negative; whether any area was turned.
    static bool turnDarkAreasLight(QImage& gray);
    // `gray` (8-bit) enlarged `factor` times (any factor above 1) with
    // bilinear sampling.
    static QImage enlarged(const QImage& gray, double factor);

    // A rectangle of the picture read as one block of text.
    struct Piece {
        QRect area;
    };

private:
    QString prepareLocked();
    std::unique_ptr<tesseract::TessBaseAPI> loadEngine(QString* error) const;
    // Engine `index`, loaded now if it is not yet; null if it cannot be.
    tesseract::TessBaseAPI* engineLocked(std::size_t index);
    QList<Piece> layoutLocked(const QImage& gray, int* medianLineHeight);
    QList<RecognizedLine> readPiece(tesseract::TessBaseAPI& api, const QImage& gray, const Piece& piece,
                                    double scale, const QSize& original) const;

    QString dataPath_;
    QString language_;
    std::mutex mutex_;
    // The first engine also finds the layout; slots past it may be empty.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines_;
    bool prepared_ = false;
    QString prepareError_;
};
