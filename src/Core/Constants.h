#pragma once

#include <QFlags>
#include <QString>

#include <array>
#include <span>

// Application-wide fixed values: identity, cache limits and timings, tool
// defaults, zoom steps, folders and the keyboard-shortcut table.
namespace Constants {

inline const QString appName = QStringLiteral("Pelloquin");
QString bundleIdentifier();  // "com.pelloquin.app"
inline const QString cacheDirectoryName = QStringLiteral("Cache");

inline constexpr double cacheTTL = 172800;             // seconds (48 hours)
inline constexpr qint64 maxCacheSize = 500000000;      // bytes
inline constexpr double cacheCleanupInterval = 21600;  // seconds (6 hours)
inline constexpr double captureLatencyTarget = 0.15;   // seconds
inline constexpr double restoreLatencyTarget = 0.1;    // seconds

QString defaultPenColor();          // "#000000", the theme's pen default
QString defaultHighlighterColor();  // "#FFFF00", the theme's highlighter default
inline constexpr double defaultHighlighterOpacity = 0.5;
inline constexpr std::array<double, 3> penSizes{2, 4, 8};             // points, smallest first
inline constexpr std::array<double, 3> highlighterSizes{12, 18, 24};  // points, smallest first
inline constexpr int maxUndoLevels = 20;
inline constexpr std::array<double, 5> zoomLevels{0.5, 1.0, 1.5, 2.0, 3.0};  // ascending
inline constexpr double defaultZoom = 1.0;

// Folders, computed at every read; reading creates nothing.
QString applicationSupportURL();  // XdgPaths::appDataDir()
QString cacheURL();               // applicationSupportURL()/Cache
QString logsURL();                // XdgPaths::logsDir()

// Haptic patterns. Linux desktops have no haptic feedback, so performing one
// is a no-op; the values stay so callers read as the design does.
namespace Haptics {
enum class Pattern { alignment = 1, levelChange = 2 };
inline constexpr Pattern click = Pattern::alignment;
inline constexpr Pattern success = Pattern::levelChange;
}  // namespace Haptics

// The modifier keys of a shortcut as the design names them, with its bit
// values. KeyMapping turns them into this desktop's keys (command -> Ctrl,
// control -> Meta, option -> Alt, shift -> Shift).
enum class Modifier : quint32 {
    shift = 1u << 17,
    control = 1u << 18,
    option = 1u << 19,
    command = 1u << 20,
};
Q_DECLARE_FLAGS(Modifiers, Modifier)

struct Shortcut {
    QString key;  // one character as typed, or empty for no key
    Modifiers modifiers;

    // The design's symbols: control, option, shift, command in that fixed
    // order, then the key upper-cased ("⌃⇧N"). Menus on this desktop show
    // KeyMapping::displayText() instead.
    QString displayString() const;

    bool operator==(const Shortcut&) const = default;

    struct Entry {
        const char* name;  // the member's name, e.g. "newCapture"
        const Shortcut* shortcut;
    };
    // Every entry below, in declaration order.
    static std::span<const Entry> allEntries();

    static const Shortcut pen, highlighter, eraser, text, blur, crop, lockDisplay, move, ghostMode, stickyNote,
        colorPicker, ruler, grayscale, newCapture, saveCurrent, copyImage, copyCurrent, closeCurrent, hideCurrent,
        lockCurrent, ocrSelectText, preferences, hideApp, hideOthers, undo, redo, cut, copy, paste, textBold,
        textUnderline, textStrikethrough, hideAll, unhideAll, closeAll, saveAll, restoreAll, clearCached,
        findPelloquins, delayedCapture, quit, restoreLast;
};

}  // namespace Constants

Q_DECLARE_OPERATORS_FOR_FLAGS(Constants::Modifiers)
