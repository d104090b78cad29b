#include "Cache/CacheDisk.h"

#include "Platform/XdgPaths.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <cstdio>

namespace {

// zlib's fastest levels: against the default level, a photo-like capture
// encodes about six times faster for a file about a fifth larger, and a
// screen-like one a fifth faster (bench/ExportBench, bench/CacheBench).
constexpr int cachePngQuality = 80;

}  // namespace

bool CacheDisk::makeFolder(const QString& path)
{
    return XdgPaths::ensureUserOnlyDir(path);
}

Result<QString> CacheDisk::writeBeside(const QString& target, const Produce& produce, const QString& produceFailure,
                                       SafeFile::Sync sync)
{
    return SafeFile::writeBesideFrom(target, produce, produceFailure, SafeFile::Access::userOnly, sync);
}

// rename(2) replaces the target in one step; QFile::rename refuses to.
bool CacheDisk::moveIntoPlace(const QString& file, const QString& target)
{
    return std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0;
}

bool CacheDisk::remove(const QString& path)
{
    return QFile::remove(path);
}

bool CacheDisk::compress(const QImage& image, QIODevice& out)
{
    QImageWriter writer(&out, "png");
    writer.setQuality(cachePngQuality);
    return writer.write(image);
}

Result<QImage> CacheDisk::read(const QString& path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return Result<QImage>::failure(reader.errorString());
    return image;
}
