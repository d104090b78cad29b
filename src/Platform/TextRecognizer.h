#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QObject;

// One line of text found in a picture.
struct RecognizedLine {
    QString text;         // best reading; empty when the engine had none
    QRectF boundingBox;   // 0..1 across the picture, origin at its bottom-left corner
    double confidence = 0;  // 0..100

    bool operator==(const RecognizedLine&) const = default;
};

// The outcome of one recognition: the lines in the engine's order, or why there
// are none.
struct TextRecognitionResult {
    QList<RecognizedLine> lines;
    QString error;  // empty on success

    bool succeeded() const { return error.isEmpty(); }
    static TextRecognitionResult failure(QString why) { return {{}, std::move(why)}; }
};

// On-device text recognition. recognize() blocks and must run off the GUI
// thread; implementations are safe to call from several threads at once.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // The Tesseract engine with the English model, for the whole program.
    static TextRecognizer& shared();

    virtual TextRecognitionResult recognize(const QImage& image) = 0;

    // Starts loading, in the background and at a low priority, what the
    // first recognition will need, so that it waits for no load; returns at
    // once. Does nothing while that is loaded or loading.
    virtual void loadAhead() {}
    // Stops every load and renewal of engines without waiting for one under
    // way: the engine's load cannot be interrupted, and takes seconds on a
    // busy machine. True when one is still under way: it uses what the
    // process's exit handlers free, so the process must then end without
    // them. The program calls it once, as it ends.
    virtual bool abandonLoading() { return false; }

    // Runs recognize() on the global thread pool and calls `done` with the
    // result on the calling thread, which must be `context`'s. Nothing is
    // called once `context` is gone, however close its deletion comes to the
    // end of the recognition.
    void recognizeAsync(const QImage& image, QObject* context,
                        std::function<void(const TextRecognitionResult&)> done);
};
