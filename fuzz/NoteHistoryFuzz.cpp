// The sticky-note history file: any bytes decode to notes or fail with a
// reason, never crash; what decodes encodes to a file that decodes to the
// same notes again.
#include "FuzzSupport.h"

#include "Annotation/StickyNoteHistoryStore.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto notes = StickyNoteHistoryStore::decode(FuzzSupport::bytes(data, size));
    if (!notes)
        return 0;
    const QByteArray encoded = StickyNoteHistoryStore::encode(*notes);
    const auto again = StickyNoteHistoryStore::decode(encoded);
    if (!again || StickyNoteHistoryStore::encode(*again) != encoded)
        std::abort();
    return 0;
}
