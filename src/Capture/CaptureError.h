#pragma once

#include <QString>

// Why a capture could not be made, with the text the user sees in the
// capture-failed alert. The texts are fixed English on purpose: they are
// shown next to a localised title and carry the technical reason.
class CaptureError {
public:
    enum Code {
        displayNotFound,
        permissionDenied,
        captureFailedUnknown,
        legacyCaptureFailed,
        sourceImageUnavailable,
    };

    constexpr CaptureError(Code code) : code_(code) {}  // NOLINT: a case reads as a value

    Code code() const { return code_; }
    QString errorDescription() const;
    // The localised description an alert shows; the same text here.
    QString localizedDescription() const { return errorDescription(); }

    friend bool operator==(CaptureError, CaptureError) = default;

private:
    Code code_;
};

size_t qHash(CaptureError error, size_t seed = 0) noexcept;
