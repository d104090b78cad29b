/*
 * Turns a capture error code into its fixed text and into a hash that agrees with the class's
 * equality, since both depend on the code alone.
 */
#include "Capture/CaptureError.h"

#include <QHashFunctions>

QString CaptureError::errorDescription() const
{
    switch (code_) {
    case displayNotFound: return QStringLiteral("The target display was not found.");
    case permissionDenied: return QStringLiteral("Screen recording permission is required.");
    case captureFailedUnknown: return QStringLiteral("Screen capture failed for an unknown reason.");
    case legacyCaptureFailed: return QStringLiteral("Legacy screen capture failed.");
    case sourceImageUnavailable:
        return QStringLiteral("Screen capture did not return an image. Check Screen Recording permission or try again.");
    }
    // Reached only by a value outside the enum; each listed code returns above.
    return {};
}

size_t qHash(CaptureError error, size_t seed) noexcept
{
    return ::qHash(int(error.code()), seed);
}
