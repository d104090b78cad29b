// Capture records and their strokes as JSON, the form the cache seals: any
// text decodes or fails with a reason, never crashes, and what decodes
// encodes to a form that decodes to the same record again.
#include "FuzzSupport.h"

#include "Annotation/Stroke.h"
#include "Capture/CaptureMetadata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(FuzzSupport::bytes(data, size));
    if (document.isObject()) {
        const auto record = CaptureMetadata::fromJson(document.object());
        if (record && record->encodingError().isEmpty()) {
            const QJsonObject encoded = record->toJson();
            const auto again = CaptureMetadata::fromJson(encoded);
            if (!again || again->toJson() != encoded)
                std::abort();
        }
        const auto stroke = Stroke::fromJson(document.object());
        if (stroke) {
            const QJsonObject encoded = stroke->toJson();
            const auto again = Stroke::fromJson(encoded);
            if (!again || again->toJson() != encoded)
                std::abort();
        }
    } else if (document.isArray()) {
        for (const QJsonValue& value : document.array())
            (void)Stroke::fromJson(value);
    }
    return 0;
}
