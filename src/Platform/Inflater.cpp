/*
 * Unpacks gzip or deflate data through zlib, call by call. The constructor opens a zlib stream for
 * the named encoding; an unknown name leaves it closed, and feed() then answers damaged. feed()
 * runs inflate() until the input is used up, and restarts once as bare deflate when a deflate
 * stream fails before any output.
 */
#include "Platform/Inflater.h"

#include <zlib.h>

#include <algorithm>

struct Inflater::Stream {
    z_stream z{};
    bool open = false;
    bool ended = false;
    // "deflate" should come in zlib's wrapper, but some servers send it bare:
    // a stream that fails at its very start is tried again as bare deflate.
    bool mayBeBare = false;
    QByteArray firstBytes;

    bool start(int windowBits)
    {
        if (open)
            inflateEnd(&z);
        z = z_stream{};
        open = inflateInit2(&z, windowBits) == Z_OK;
        return open;
    }
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

Inflater::Inflater(const QByteArray& encoding)
    : stream_(std::make_unique<Stream>())
{
    const QByteArray name = encoding.trimmed().toLower();
    if (name == "gzip" || name == "x-gzip") {
        // Adding 16 to the window bits makes zlib expect a gzip wrapper.
        stream_->start(15 + 16);
    } else if (name == "deflate") {
        stream_->start(15);
        stream_->mayBeBare = true;
    }
}

Inflater::~Inflater() = default;

bool Inflater::isValid() const
{
    return stream_->open;
}

Inflater::Step Inflater::feed(const QByteArray& packed, QByteArray& unpacked, qint64 limit)
{
    Stream& s = *stream_;
    if (!s.open)
        return Step::damaged;
    if (s.ended)
        return packed.isEmpty() ? Step::ended : Step::damaged;
    // The start may be split over several calls, so all input is kept until the first output,
    // ready for a replay.
    if (s.mayBeBare)
        s.firstBytes += packed;
    s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    s.z.avail_in = uInt(packed.size());
    char chunk[16384];
    for (;;) {
        s.z.next_out = reinterpret_cast<Bytef*>(chunk);
        s.z.avail_out = sizeof chunk;
        const int result = inflate(&s.z, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof chunk - s.z.avail_out);
        if (result == Z_DATA_ERROR && s.mayBeBare && s.z.total_out == 0) {
            // Once more from the start, as bare deflate.
            s.mayBeBare = false;
            const QByteArray again = std::exchange(s.firstBytes, {});
            if (!s.start(-15))
                return Step::damaged;
            return feed(again, unpacked, limit);
        }
        // Z_BUF_ERROR only means no progress was possible, as when the previous round used up the
        // input while exactly filling the chunk.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return Step::damaged;
        if (produced > 0) {
            s.mayBeBare = false;
            s.firstBytes.clear();
            // One byte past the limit is enough to prove it passed: with limit 100, 90 bytes held
            // and 50 produced, room is 11 and the size ends at 101.
            const qint64 room = limit + 1 - unpacked.size();
            unpacked.append(chunk, qsizetype(std::min(produced, room)));
            if (unpacked.size() > limit)
                return Step::tooLarge;
        }
        if (result == Z_STREAM_END) {
            s.ended = true;
            return s.z.avail_in == 0 ? Step::ended : Step::damaged;
        }
        if (s.z.avail_out != 0)
            return Step::more;  // all the input there is went in
    }
}
