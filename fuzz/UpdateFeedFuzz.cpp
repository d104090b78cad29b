// The update feed, as the network delivers it: whatever the bytes, the check
// reads a feed or fails with a reason, never crashes, and never believes an
// announcement whose signature does not hold. The first byte chooses whether
// the rest goes in as it came, or as an announcement signed with the key the
// check trusts (so the announcement's own reader is reached too).
#include "FuzzSupport.h"

#include "Platform/UpdateSignature.h"
#include "Utilities/UpdateFeed.h"

#include <cstdlib>

namespace {

// Made once: a key pair per input would cost more than the parsing.
const UpdateSignature::KeyPair& keys()
{
    static const UpdateSignature::KeyPair pair = UpdateSignature::generateKeyPair();
    return pair;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    (void)keys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = FuzzSupport::bytes(data + 1, size - 1);
    const bool signedByUs = data[0] & 1;
    const QByteArray document =
        signedByUs ? UpdateFeed::signedDocument(rest, UpdateSignature::sign(rest, keys().privateKey)) : rest;
    const Result<UpdateFeed> feed = UpdateFeed::fromSignedDocument(document, keys().publicKey);
    if (!feed)
        return 0;
    // A version is never newer than itself, and comparing is symmetric.
    if (feed->isNewerThan(feed->version, feed->build))
        std::abort();
    const int forward = UpdateFeed::compareVersions(feed->version, QStringLiteral("1.2.3"));
    const int backward = UpdateFeed::compareVersions(QStringLiteral("1.2.3"), feed->version);
    if ((forward > 0) != (backward < 0) || (forward == 0) != (backward == 0))
        std::abort();
    if (!feed->downloadPage.isEmpty()) {
        const QString scheme = feed->downloadPage.scheme();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            std::abort();  // only web pages are ever offered
    }
    return 0;
}
