/*
 * Hands out strip indices through an atomic counter and joins the results by index, so the order
 * in which threads finish does not matter.
 */
#include "Platform/TextRecognition/StripQueue.h"

void StripQueue::open(QImage picture, double scale, QList<QRect> strips)
{
    {
        std::scoped_lock lock(mutex_);
        picture_ = std::move(picture);
        scale_ = scale;
        strips_ = std::move(strips);
        read_.assign(std::size_t(strips_.size()), {});
        next_ = 0;
    }
    // Stored last: a thread that sees isOpen() true then also sees the picture, scale and strips,
    // which it reads without the lock.
    open_.store(true, std::memory_order_release);
}

qsizetype StripQueue::take()
{
    // The counter runs on past the end: with 3 strips, the fourth call draws 3 and returns -1.
    const qsizetype index = next_++;
    return index < strips_.size() ? index : -1;
}

void StripQueue::put(qsizetype index, QList<ReadingMerge::ReadLine> lines)
{
    std::scoped_lock lock(mutex_);
    read_[std::size_t(index)] = std::move(lines);
}

QList<ReadingMerge::ReadLine> StripQueue::takeAll()
{
    std::scoped_lock lock(mutex_);
    QList<ReadingMerge::ReadLine> all;
    for (QList<ReadingMerge::ReadLine>& lines : read_)
        all += std::move(lines);
    read_.clear();
    strips_.clear();
    picture_ = QImage();
    next_ = 0;
    open_.store(false, std::memory_order_release);
    return all;
}
