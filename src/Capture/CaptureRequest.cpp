/*
 * Maps the two capture preferences to text and back. One table per enum pairs each case with its
 * name, and three templates search or list whichever table they are given, so the public functions
 * only pick the table. A new enum case needs a row here: without one its name comes out empty, its
 * text cannot be parsed and the case list omits it.
 */
#include "Capture/CaptureRequest.h"

#include <utility>

namespace {

template <typename Enum>
using NameTable = QList<std::pair<Enum, QString>>;

const NameTable<CaptureDynamicRangePreference>& dynamicRangeNames()
{
    // Static, since callers get a reference that must outlive the call; the row order is also the
    // order of the case list.
    static const NameTable<CaptureDynamicRangePreference> table = {
        {CaptureDynamicRangePreference::sdr, QStringLiteral("sdr")},
        {CaptureDynamicRangePreference::hdrCanonical, QStringLiteral("hdrCanonical")},
    };
    return table;
}

const NameTable<CaptureBackendPreference>& backendNames()
{
    static const NameTable<CaptureBackendPreference> table = {
        {CaptureBackendPreference::automatic, QStringLiteral("automatic")},
        {CaptureBackendPreference::x11, QStringLiteral("x11")},
        {CaptureBackendPreference::legacy, QStringLiteral("legacy")},
    };
    return table;
}

template <typename Enum>
QString nameOf(const NameTable<Enum>& table, Enum value)
{
    for (const auto& [entry, name] : table) {
        if (entry == value)
            return name;
    }
    // Reached only by a value without a row; the caller gets a null QString, not an error.
    return {};
}

template <typename Enum>
std::optional<Enum> valueOf(const NameTable<Enum>& table, const QString& text)
{
    for (const auto& [entry, name] : table) {
        // The whole text must match: "x11" gives a case, while "X11" or "x11 " falls through to
        // nullopt.
        if (name == text)
            return entry;
    }
    return std::nullopt;
}

template <typename Enum>
QList<Enum> casesOf(const NameTable<Enum>& table)
{
    QList<Enum> cases;
    for (const auto& entry : table)
        cases.append(entry.first);
    return cases;
}

}  // namespace

QString toString(CaptureDynamicRangePreference preference)
{
    return nameOf(dynamicRangeNames(), preference);
}

std::optional<CaptureDynamicRangePreference> captureDynamicRangePreferenceFromString(const QString& text)
{
    return valueOf(dynamicRangeNames(), text);
}

const QList<CaptureDynamicRangePreference>& allCaptureDynamicRangePreferences()
{
    // Copied from the table on the first call and kept, so the returned reference stays valid.
    static const QList<CaptureDynamicRangePreference> cases = casesOf(dynamicRangeNames());
    return cases;
}

QString toString(CaptureBackendPreference preference)
{
    return nameOf(backendNames(), preference);
}

std::optional<CaptureBackendPreference> captureBackendPreferenceFromString(const QString& text)
{
    return valueOf(backendNames(), text);
}

const QList<CaptureBackendPreference>& allCaptureBackendPreferences()
{
    static const QList<CaptureBackendPreference> cases = casesOf(backendNames());
    return cases;
}
