#pragma once

#include <QByteArray>

#include <memory>

// Unpacks an answer sent packed (HTTP's "gzip" or "deflate") bit by bit
// as it arrives, and stops once the unpacked answer passes a limit: a few
// kilobytes on the wire can unpack to gigabytes, so the size that counts is
// the unpacked one.
class Inflater {
public:
    // `encoding` as a Content-Encoding header gives it; isValid() is false
    // for an encoding this cannot unpack.
    explicit Inflater(const QByteArray& encoding);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool isValid() const;

    // `more`: all of `packed` is unpacked and more may follow; `ended`: the
    // packed stream is complete; `tooLarge`: the unpacked answer would pass
    // `limit` bytes (`unpacked` then holds `limit` + 1); `damaged`: it is no
    // stream of that encoding.
    enum class Step { more, ended, tooLarge, damaged };
    // Unpacks `packed`, appending to `unpacked`.
    Step feed(const QByteArray& packed, QByteArray& unpacked, qint64 limit);

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};
