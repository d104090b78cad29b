// Filtering and deflating are the whole cost of saving a large capture; keep
// the loops fully optimised.
#pragma GCC optimize("O3")

#include "Platform/PngEncoder.h"

#include <zlib.h>

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Rows per strip below which more threads cost more than they save.
constexpr int minimumStripRows = 64;
// Larger IDAT chunks gain nothing; smaller ones only add headers.
constexpr qsizetype maximumChunk = 1 << 20;

// Gives samples() a layout it can read. The listed formats come back as they are, sharing their
// pixels; others are converted to 8 bits per channel, so deeper samples lose precision and grey
// pictures become RGB.
QImage readable(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB888:  // already PNG's RGB samples
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

// One row of the picture as PNG samples: RGB or straight (not premultiplied) RGBA.
void samples(const QImage& image, int y, bool opaque, quint8* out)
{
    if (image.format() == QImage::Format_RGB888) {
        // Only width * 3 bytes are copied, because a scan line may be padded to a multiple of four
        // and the padding is no part of a PNG row.
        std::memcpy(out, image.constScanLine(y), std::size_t(image.width()) * 3);
        return;
    }
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int width = image.width();
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    // At full alpha the premultiplied and straight colours are equal, so this path needs no
    // division and can drop the alpha byte.
    if (opaque) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            out[0] = quint8(p >> 16);
            out[1] = quint8(p >> 8);
            out[2] = quint8(p);
            out += 3;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const QRgb p = premultiplied ? qUnpremultiply(in[x]) : in[x];
        out[0] = quint8(p >> 16);
        out[1] = quint8(p >> 8);
        out[2] = quint8(p);
        out[3] = quint8(p >> 24);
        out += 4;
    }
}

// PNG's predictor from the left (a), upper (b) and upper-left (c) bytes: whichever is nearest to a
// + b - c. With a = 50, b = 100, c = 60 the estimate is 90, the distances are 40, 10 and 30, and b
// is taken. Ties go to a, then b; readers repeat this choice, so the order must stay.
inline quint8 paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return quint8(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Writes filter type and filtered bytes for `row` (with `previous`, zeros for
// the first row) into `out`, choosing the filter whose residuals, read as
// signed bytes, sum smallest: the usual heuristic, and a good one for
// photographs and screens alike.
void filterRow(const quint8* row, const quint8* previous, int length, int bpp, std::vector<quint8> (&candidates)[5],
               quint8* out)
{
    quint8* none = candidates[0].data();
    quint8* sub = candidates[1].data();
    quint8* up = candidates[2].data();
    quint8* average = candidates[3].data();
    quint8* best = candidates[4].data();
    unsigned sums[5] = {0, 0, 0, 0, 0};
    // Reads the residual as a distance from zero in either direction: 3 costs 3, and 250, which
    // stands for -6, costs 6.
    const auto cost = [](quint8 v) { return unsigned(v < 128 ? v : 256 - v); };
    for (int i = 0; i < length; ++i) {
        // The left neighbour is the same channel of the pixel before, hence bpp bytes back; the
        // first pixel has none and counts it as zero.
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = previous[i];
        const int c = i >= bpp ? previous[i - bpp] : 0;
        const int x = row[i];
        none[i] = quint8(x);
        sub[i] = quint8(x - a);
        up[i] = quint8(x - b);
        average[i] = quint8(x - ((a + b) >> 1));
        best[i] = quint8(x - paeth(a, b, c));
        sums[0] += cost(none[i]);
        sums[1] += cost(sub[i]);
        sums[2] += cost(up[i]);
        sums[3] += cost(average[i]);
        sums[4] += cost(best[i]);
    }
    // On a tie the first minimum wins, so the lower filter number is chosen.
    const int chosen = int(std::min_element(sums, sums + 5) - sums);
    out[0] = quint8(chosen);  // PNG's filter numbers: 0 none, 1 sub, 2 up, 3 average, 4 paeth
    std::memcpy(out + 1, candidates[chosen].data(), std::size_t(length));
}

// One horizontal band of the picture and what its thread makes of it. encode() fills in the rows
// and `last`; encodeStrip() sets the rest. Adler-32 starts at 1, and `ok` stays false unless the
// whole band was compressed.
struct Strip {
    int firstRow = 0;
    int rowCount = 0;
    bool last = false;
    QByteArray deflated;
    uLong adler = 1;
    uLong rawLength = 0;
    bool ok = false;
};

// Filters and deflates one band without touching another, so bands can run on separate threads.
// Each starts with an empty deflate window; the results, put one after another, form a single
// valid deflate stream.
void encodeStrip(const QImage& image, bool opaque, int level, Strip& strip)
{
    const int bpp = opaque ? 3 : 4;
    const int length = image.width() * bpp;
    std::vector<quint8> previous(static_cast<std::size_t>(length), 0);
    std::vector<quint8> current(static_cast<std::size_t>(length));
    std::vector<quint8> candidates[5];
    for (auto& candidate : candidates)
        candidate.resize(std::size_t(length));
    // One byte more than the samples, for the filter number that leads each PNG row.
    std::vector<quint8> filtered(static_cast<std::size_t>(length) + 1);
    // The reader undoes the filters against the row above in the whole picture, so a later strip
    // must start from the last row of the strip before it. The first strip keeps the zeros.
    if (strip.firstRow > 0)
        samples(image, strip.firstRow - 1, opaque, previous.data());

    z_stream stream{};
    // Raw deflate: the zlib header and checksum are written once for all strips.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    // The output of all rows goes into one buffer, sized for the worst case with some bytes to
    // spare for the flush marker, so the loop never has to supply more room.
    strip.deflated.resize(qsizetype(deflateBound(&stream, uLong(length + 1) * uLong(strip.rowCount))) + 64);
    stream.next_out = reinterpret_cast<Bytef*>(strip.deflated.data());
    stream.avail_out = uInt(strip.deflated.size());
    bool ok = true;
    for (int row = 0; row < strip.rowCount && ok; ++row) {
        samples(image, strip.firstRow + row, opaque, current.data());
        if (level == 0) {
            // Stored, not compressed: filtering would gain nothing.
            filtered[0] = 0;
            std::memcpy(filtered.data() + 1, current.data(), std::size_t(length));
        } else {
            filterRow(current.data(), previous.data(), length, bpp, candidates, filtered.data());
        }
        // The zlib checksum covers what deflate is fed, the filter byte included, not the raw
        // pixels. The length is needed later to join the strips' checksums.
        strip.adler = adler32(strip.adler, filtered.data(), uInt(filtered.size()));
        strip.rawLength += uLong(filtered.size());
        stream.next_in = filtered.data();
        stream.avail_in = uInt(filtered.size());
        const bool lastRow = row + 1 == strip.rowCount;
        // A strip that is not the picture's last ends byte-aligned without a
        // final block, so the next strip's stream can follow it directly.
        const int flush = !lastRow ? Z_NO_FLUSH : strip.last ? Z_FINISH : Z_SYNC_FLUSH;
        const int status = deflate(&stream, flush);
        // Z_BUF_ERROR only says that no progress was possible, so it is let pass; input left over
        // is what counts as failure.
        ok = (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) && stream.avail_in == 0;
        // The last strip must also have written its final block, or a reader would never find the
        // end of the stream.
        if (lastRow && strip.last)
            ok = ok && status == Z_STREAM_END;
        // Filters predict from unfiltered bytes, so the samples of this row are kept for the next
        // one; the old buffer is overwritten there.
        std::swap(previous, current);
    }
    strip.deflated.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    strip.ok = ok;
}

// Appends one PNG chunk: length, type, data, CRC. The length counts the data alone, while the CRC
// covers type and data.
void appendChunk(QByteArray& png, const char* type, const char* data, qsizetype size)
{
    char header[8];
    qToBigEndian<quint32>(quint32(size), header);
    std::memcpy(header + 4, type, 4);
    png.append(header, 8);
    png.append(data, size);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (size > 0)  // zlib answers a null buffer with the initial value, not the sum so far
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(size));
    char trailer[4];
    qToBigEndian<quint32>(quint32(crc), trailer);
    png.append(trailer, 4);
}

// The IHDR (and pHYs) chunks that open every PNG this writer makes.
QByteArray pngHead(const QImage& image, bool opaque)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    char ihdr[13];
    qToBigEndian<quint32>(quint32(image.width()), ihdr);
    qToBigEndian<quint32>(quint32(image.height()), ihdr + 4);
    ihdr[8] = 8;                  // bits per sample
    ihdr[9] = opaque ? 2 : 6;     // RGB or RGBA
    ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", ihdr, 13);
    // The chunk is left out unless both densities are positive. It has to stand before the first
    // IDAT, which is why it is written with the head.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        char phys[9];
        qToBigEndian<quint32>(quint32(image.dotsPerMeterX()), phys);
        qToBigEndian<quint32>(quint32(image.dotsPerMeterY()), phys + 4);
        phys[8] = 1;  // per metre
        appendChunk(png, "pHYs", phys, 9);
    }
    return png;
}

// Frames a zlib stream of stored deflate blocks (at most 65535 bytes each)
// into IDAT chunks of one reused buffer, handing each full chunk to the sink.
class StoredStream {
public:
    // `rawLength` must be exactly the number of bytes later given to add(), because each block's
    // header states its length and whether it is the last before its data arrives. The sink is
    // held by reference and must outlive this object.
    StoredStream(quint64 rawLength, const PngEncoder::Sink& sink) : left_(rawLength), sink_(sink)
    {
        chunk_.reserve(maximumChunk + 16);
        const char zlibHeader[2] = {'\x78', '\x01'};  // 32 KiB window, fastest
        put(zlibHeader, 2);
    }

    // Takes rows of any length and cuts them at block boundaries. Three rows of 40,001 bytes make
    // 120,003: the first block takes 65,535, ending 25,534 bytes into the second row, and the
    // final block takes the other 54,468. False means the sink has refused a write.
    bool add(const quint8* data, qsizetype size)
    {
        adler_ = adler32(adler_, data, uInt(size));
        while (size > 0 && ok_) {
            if (inBlock_ == 0) {
                const quint64 block = std::min<quint64>(left_, 65535);
                // Stored blocks hold whole bytes, so the stream stays aligned and the three header
                // bits can fill a byte of their own. The length follows, then its complement,
                // which readers check.
                char header[5];
                header[0] = char(block == left_ ? 1 : 0);  // the last block is marked final
                qToLittleEndian<quint16>(quint16(block), header + 1);
                qToLittleEndian<quint16>(quint16(~quint16(block)), header + 3);
                put(header, 5);
                inBlock_ = block;
            }
            const qsizetype part = qsizetype(std::min<quint64>(inBlock_, quint64(size)));
            put(reinterpret_cast<const char*>(data), part);
            data += part;
            size -= part;
            inBlock_ -= quint64(part);
            left_ -= quint64(part);
        }
        return ok_;
    }

    // Writes the checksum and the partly filled chunk. True only if every write succeeded and all
    // the promised bytes came.
    bool finish()
    {
        char checksum[4];
        qToBigEndian<quint32>(quint32(adler_), checksum);
        put(checksum, 4);
        flush();
        return ok_ && left_ == 0;
    }

private:
    void put(const char* data, qsizetype size)
    {
        while (size > 0 && ok_) {
            // There is always room here, since a full chunk is flushed and emptied at once.
            const qsizetype part = std::min(size, maximumChunk - chunk_.size());
            chunk_.append(data, part);
            data += part;
            size -= part;
            if (chunk_.size() == maximumChunk)
                flush();
        }
    }

    void flush()
    {
        if (chunk_.isEmpty() || !ok_)
            return;
        QByteArray framed;
        framed.reserve(12);
        char header[8];
        qToBigEndian<quint32>(quint32(chunk_.size()), header);
        std::memcpy(header + 4, "IDAT", 4);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk_.constData()), uInt(chunk_.size()));
        char trailer[4];
        qToBigEndian<quint32>(quint32(crc), trailer);
        // The three parts go out separately so the chunk is not copied again. The first refusal
        // stops the rest, and from then on put() and flush() do nothing.
        ok_ = sink_(header, 8) && sink_(chunk_.constData(), chunk_.size()) && sink_(trailer, 4);
        chunk_.resize(0);  // keeps its capacity
    }

    quint64 left_;
    quint64 inBlock_ = 0;
    uLong adler_ = 1;
    bool ok_ = true;
    QByteArray chunk_;
    const PngEncoder::Sink& sink_;
};

}  // namespace

// Writes an uncompressed PNG row by row, holding about one chunk of output at a time instead of
// the whole file. When it returns false after the first write, the sink may already have received
// part of a picture.
bool PngEncoder::encodeStored(const QImage& original, const Sink& sink)
{
    if (original.isNull() || original.width() < 1 || original.height() < 1)
        return false;
    const QImage image = readable(original);
    const bool opaque = isOpaque(image);
    const int rowLength = image.width() * (opaque ? 3 : 4);
    const QByteArray head = pngHead(image, opaque);
    if (!sink(head.constData(), head.size()))
        return false;

    // Each row counts its filter byte: an opaque 1920x1080 picture has 1080 * (5760 + 1) =
    // 6,221,880 bytes.
    StoredStream stream(quint64(image.height()) * quint64(rowLength + 1), sink);
    std::vector<quint8> row(std::size_t(rowLength) + 1, 0);  // filter type 0: none
    for (int y = 0; y < image.height(); ++y) {
        samples(image, y, opaque, row.data() + 1);
        if (!stream.add(row.data(), qsizetype(row.size())))
            return false;
    }
    if (!stream.finish())
        return false;
    QByteArray end;
    appendChunk(end, "IEND", nullptr, 0);
    return sink(end.constData(), end.size());
}

// Looks at the pixels, not just the format, so a picture with an alpha channel that is fully
// opaque is saved as the smaller RGB.
bool PngEncoder::isOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    // Converted first, and then the call repeats at most once, because readable() yields ARGB32
    // for a format with alpha.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return readable(image).hasAlphaChannel() ? isOpaque(readable(image)) : true;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Alpha stays 0xff through the ANDs only if every pixel of the row has it. Testing once
        // per row keeps the inner loop free of branches and still stops early.
        QRgb all = 0xff000000u;
        for (int x = 0; x < image.width(); ++x)
            all &= line[x];
        if ((all >> 24) != 0xff)
            return false;
    }
    return true;
}

// Deflates the picture in strips, one thread each, then joins them under one zlib header and
// checksum. Nothing comes back for an empty picture or when any strip fails.
std::optional<QByteArray> PngEncoder::encode(const QImage& original, int level, int threads)
{
    if (original.isNull() || original.width() < 1 || original.height() < 1)
        return std::nullopt;
    const QImage image = readable(original);
    const bool opaque = isOpaque(image);
    const int height = image.height();

    // hardware_concurrency() may answer 0 when it does not know, hence the floor of one.
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // With 8 threads, 1080 rows allow 16 strips and get 8, while 100 rows stay in one strip.
    const int stripCount = std::clamp(height / minimumStripRows, 1, threads);
    std::vector<Strip> strips(static_cast<std::size_t>(stripCount));
    for (int i = 0; i < stripCount; ++i) {
        // Both ends come from the same formula, so strips meet without gaps or overlap: 200 rows
        // in 3 strips start at 0, 66 and 133. The product is 64-bit so it cannot overflow.
        strips[std::size_t(i)].firstRow = int(qint64(height) * i / stripCount);
        strips[std::size_t(i)].rowCount = int(qint64(height) * (i + 1) / stripCount) - strips[std::size_t(i)].firstRow;
        strips[std::size_t(i)].last = i + 1 == stripCount;
    }
    {
        // Workers share the picture for reading and each writes only its own Strip, so no lock is
        // needed. The calling thread does the first strip, and all are joined before any result is
        // read.
        std::vector<std::thread> workers;
        workers.reserve(std::size_t(stripCount - 1));
        for (int i = 1; i < stripCount; ++i)
            workers.emplace_back([&, i] { encodeStrip(image, opaque, level, strips[std::size_t(i)]); });
        encodeStrip(image, opaque, level, strips[0]);
        for (std::thread& worker : workers)
            worker.join();
    }

    qsizetype total = 2 + 4;
    uLong adler = 1;
    for (const Strip& strip : strips) {
        if (!strip.ok)
            return std::nullopt;
        total += strip.deflated.size();
        // Strips must be combined in picture order, each with the length it covers; the result
        // equals a checksum taken over all rows at once.
        adler = adler32_combine(adler, strip.adler, z_off_t(strip.rawLength));
    }
    QByteArray stream;
    stream.reserve(total);
    // The zlib header: deflate with a 32 KiB window, no preset dictionary; the
    // level hint only tells readers how hard the writer tried.
    const quint8 levelHint = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const quint16 header = quint16(0x7800 | (levelHint << 6));
    stream.append(char(header >> 8));
    // The header read as a 16-bit number must be a multiple of 31. Level 6 gives 0x7880, which
    // leaves 3, so 28 is added and the second byte becomes 0x9c.
    stream.append(char((header & 0xff) + (31 - header % 31) % 31));
    for (const Strip& strip : strips)
        stream.append(strip.deflated);
    char checksum[4];
    qToBigEndian<quint32>(quint32(adler), checksum);
    stream.append(checksum, 4);

    QByteArray png = pngHead(image, opaque);
    // Each chunk adds 12 bytes of framing; the 64 cover the last partial chunk and IEND.
    png.reserve(png.size() + stream.size() + stream.size() / maximumChunk * 12 + 64);
    // The cuts may fall anywhere, even inside a strip, because readers join the IDAT data before
    // inflating it.
    for (qsizetype offset = 0; offset < stream.size(); offset += maximumChunk)
        appendChunk(png, "IDAT", stream.constData() + offset, std::min(maximumChunk, stream.size() - offset));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}
