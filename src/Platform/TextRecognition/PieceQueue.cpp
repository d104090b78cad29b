/*
 * Hands out the pieces of one picture by index and gathers the lines read from them in the pieces'
 * order, whichever is finished first.
 */
#include "Platform/TextRecognition/PieceQueue.h"

void PieceQueue::open(QImage picture, double scale, QList<QRect> pieces)
{
    {
        std::scoped_lock lock(mutex_);
        picture_ = std::move(picture);
        scale_ = scale;
        pieces_ = std::move(pieces);
        read_.assign(std::size_t(pieces_.size()), {});
        next_ = 0;
    }
    // Stored last, with release order, so that a thread that loads it with acquire order and sees
    // true sees the filled queue too.
    open_.store(true, std::memory_order_release);
}

qsizetype PieceQueue::take()
{
    const qsizetype index = next_++;
    return index < pieces_.size() ? index : -1;
}

void PieceQueue::put(qsizetype index, QList<RecognizedLine> lines)
{
    std::scoped_lock lock(mutex_);
    read_[std::size_t(index)] = std::move(lines);
}

QList<RecognizedLine> PieceQueue::takeAll()
{
    std::scoped_lock lock(mutex_);
    QList<RecognizedLine> all;
    for (QList<RecognizedLine>& lines : read_)
        all += std::move(lines);
    read_.clear();
    pieces_.clear();
    picture_ = QImage();
    next_ = 0;
    open_.store(false, std::memory_order_release);
    return all;
}
