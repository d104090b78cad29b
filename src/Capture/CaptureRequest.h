#pragma once

#include "Platform/GlobalGeometry.h"

#include <QList>
#include <QString>

#include <optional>

// What a capture engine is asked for: a region (or a whole display) in global
// points, and how the caller would like it taken. Nothing reads the two
// preferences yet; they are carried so that a later back end can honour them.

enum class CaptureMode { region, fullDisplay };

enum class CaptureDynamicRangePreference { sdr, hdrCanonical };
QString toString(CaptureDynamicRangePreference preference);
// Exact, case-sensitive; anything else is no value.
std::optional<CaptureDynamicRangePreference> captureDynamicRangePreferenceFromString(const QString& text);
const QList<CaptureDynamicRangePreference>& allCaptureDynamicRangePreferences();

// `x11` names the direct X server path (the screen grabber); `legacy` the
// whole-display grab cut down afterwards.
enum class CaptureBackendPreference { automatic, x11, legacy };
QString toString(CaptureBackendPreference preference);
std::optional<CaptureBackendPreference> captureBackendPreferenceFromString(const QString& text);
const QList<CaptureBackendPreference>& allCaptureBackendPreferences();

struct CaptureRequest {
    GlobalRect rect;
    DisplayID displayID = 0;
    CaptureMode mode = CaptureMode::region;
    CaptureDynamicRangePreference dynamicRange = CaptureDynamicRangePreference::hdrCanonical;
    CaptureBackendPreference preferredBackend = CaptureBackendPreference::automatic;

    bool operator==(const CaptureRequest&) const = default;
};
