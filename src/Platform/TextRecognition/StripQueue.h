#pragma once

#include "Platform/TextRecognition/ReadingMerge.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <atomic>
#include <mutex>
#include <vector>

// The strips of a picture the clean-up's layout cut it into, handed out one
// at a time to whichever engine's thread asks next, with what each read.
// The one thing the threads of a recognition share: every other stage takes
// its input and gives back its result as values. Which thread reads a strip
// changes nothing in what is read, only when.
class StripQueue {
public:
    // The strips of `picture` to read, in reading order, each enlarged
    // `scale` times; opens the queue to every thread.
    void open(QImage picture, double scale, QList<QRect> strips);
    // Whether open() was called: a thread done with other work may help.
    bool isOpen() const { return open_.load(std::memory_order_acquire); }

    // The index of the next strip no thread has taken yet, or -1 when none
    // is left.
    qsizetype take();
    QRect strip(qsizetype index) const { return strips_[index]; }
    const QImage& picture() const { return picture_; }
    double scale() const { return scale_; }
    void put(qsizetype index, QList<ReadingMerge::ReadLine> lines);

    // Every strip's lines in the strips' order, once every thread that
    // reads them is done; the queue is empty after.
    QList<ReadingMerge::ReadLine> takeAll();

private:
    QImage picture_;
    double scale_ = 1;
    QList<QRect> strips_;
    std::vector<QList<ReadingMerge::ReadLine>> read_;
    std::atomic<qsizetype> next_{0};
    std::atomic<bool> open_{false};
    std::mutex mutex_;
};
