// The cache's sealed-record reader, from the file on: whatever a record file
// holds (junk, a box sealed under our key around junk, a truncated box), the
// listing reads it or skips it, and never crashes. The first byte chooses
// whether the rest is written as it is or sealed under the cache's key first.
#include "FuzzSupport.h"

#include "Cache/CacheDisk.h"
#include "Cache/CacheManager.h"
#include "Platform/AesGcm.h"

#include <QFile>

#include <cstdlib>

namespace {

// Made once, before the first input.
const SymmetricKey& key()
{
    static const SymmetricKey fixed = *SymmetricKey::fromBytes(QByteArray(32, '\x5a'));
    return fixed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    (void)key();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CacheDisk disk;
    static CacheManager cache(FuzzSupport::scratchFolder() + QStringLiteral("/Cache"), disk);
    if (size == 0)
        return 0;
    const QByteArray rest = FuzzSupport::bytes(data + 1, size - 1);
    QByteArray contents = rest;
    if (data[0] & 1) {
        const auto sealed = AesGcm::seal(rest, key());
        if (!sealed)
            std::abort();
        const auto opened = AesGcm::open(*sealed, key());
        if (!opened || *opened != rest)
            std::abort();  // a box must open to exactly what was sealed
        contents = *sealed;
        if (data[0] & 2)
            contents.chop(int(data[0] >> 2) % (contents.size() + 1));  // cut short, as a crash mid-write would
    }
    QFile file(cache.cacheURL() + QStringLiteral("/00000000-0000-0000-0000-000000000001.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(contents);
    file.close();
    for (const CaptureMetadata& record : cache.getAllCachedMetadata(key()))
        (void)cache.restore(record.id, key());
    return 0;
}
