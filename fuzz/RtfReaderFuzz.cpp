// Note text as RTF, the form the note history keeps: any bytes are read or
// refused with a reason, within the reader's bounds, never crashing or
// hanging; what is read writes back as RTF that reads to the same text.
#include "FuzzSupport.h"

#include "Annotation/RtfReader.h"
#include "Annotation/RtfWriter.h"

#include <QTextDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTextDocument document;
    if (!RtfReader::read(FuzzSupport::bytes(data, size), document))
        return 0;
    QTextDocument again;
    if (!RtfReader::read(RtfWriter::write(document), again) || again.toPlainText() != document.toPlainText())
        std::abort();
    return 0;
}
