/*
 * Checks the texts, equality and hashing of the capture errors, and how a point picks a display.
 * Both tests walk a table of cases. The display lookup runs on a Desktop built from made-up
 * screens, so the result does not depend on the monitors attached.
 */
#include "Capture/CaptureError.h"
#include "Capture/LegacyCaptureEngine.h"
#include "Platform/Desktop.h"

#include <gtest/gtest.h>

namespace {
Desktop::QtScreen screen(DisplayID id, QRectF geometry)
{
    return {id, geometry, QRectF(), 1.0, QStringLiteral("screen-%1").arg(id)};
}
}  // namespace

TEST(CaptureError, EachCaseCarriesItsTextAndEqualsOnlyItself)
{
    const struct {
        CaptureError error;
        const char* text;
    } cases[] = {
        {CaptureError::displayNotFound, "The target display was not found."},
        {CaptureError::permissionDenied, "Screen recording permission is required."},
        {CaptureError::captureFailedUnknown, "Screen capture failed for an unknown reason."},
        {CaptureError::legacyCaptureFailed, "Legacy screen capture failed."},
        {CaptureError::sourceImageUnavailable,
         "Screen capture did not return an image. Check Screen Recording permission or try again."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.error.localizedDescription(), c.error.errorDescription());
        for (const auto& other : cases) {
            // The addresses match only when a case meets itself. Different errors must also hash
            // differently, which is stricter than a hash has to be.
            EXPECT_EQ(c.error == other.error, &c == &other);
            EXPECT_EQ(qHash(c.error) == qHash(other.error), &c == &other);
        }
    }
}

TEST(LegacyCaptureEngine, NamesTheDisplayUnderAPointInDisplaySpace)
{
    // A 1920×1080 primary screen and a shorter one to its right, top edges aligned.
    Desktop desktop({screen(101, QRectF(0, 0, 1920, 1080)), screen(202, QRectF(1920, 0, 1280, 720))});

    // The point at y 900 tells the two y directions apart: y down it lies below the second screen,
    // which ends at 720; y up it would land on that screen, which then spans 360 to 1080.
    const struct {
        const char* what;
        QPointF point;  // y down from the primary screen's top-left
        DisplayID expected;
    } cases[] = {
        {"inside the primary screen", {100, 100}, 101},
        {"near the bottom of the second screen", {2000, 715}, 202},
        {"the shared edge belongs to the right screen", {1920, 10}, 202},
        {"below the shorter screen: on no display", {2000, 900}, 101},
        {"far beyond the desktop", {-50000, 50000}, 101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LegacyCaptureEngine::displayID(c.point, desktop), c.expected) << c.what;

    // With no screens there is no display to fall back to, so the answer is 0.
    Desktop empty(QList<Desktop::QtScreen>{});
    EXPECT_EQ(LegacyCaptureEngine::displayID({0, 0}, empty), 0u);
}
