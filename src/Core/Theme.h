#pragma once

#include <QFont>
#include <QString>

// Fixed look of the program: the annotation colour set (as "#RRGGBB" text,
// the form menus keep as an item's value), the fonts of the information
// windows and the spacings of the About window.
struct Theme {
    struct Colors {
        static inline const QString black = QStringLiteral("#000000");
        static inline const QString white = QStringLiteral("#FFFFFF");
        static inline const QString red = QStringLiteral("#FF3B30");
        static inline const QString blue = QStringLiteral("#007AFF");
        static inline const QString green = QStringLiteral("#34C759");
        static inline const QString orange = QStringLiteral("#FF9500");
        static inline const QString yellow = QStringLiteral("#FFFF00");
        static inline const QString pink = QStringLiteral("#FF69B4");
        static inline const QString cyan = QStringLiteral("#00FFFF");
        static inline const QString purple = QStringLiteral("#AF52DE");
        static inline const QString penDefault = black;
        static inline const QString highlighterDefault = yellow;
    };

    // The system font at a size in points, where one point is one logical
    // pixel (so the windows keep the proportions they were drawn with).
    struct Fonts {
        static QFont heroTitle();       // 24, bold
        static QFont large();           // 19
        static QFont body();            // 15
        static QFont secondaryLabel();  // 13, regular
        static QFont caption();         // 11
        static QFont welcomeTitle();    // 26, bold
        static QFont featureTitle();    // 13, semibold
        static QFont legal();           // 10

        // A semibold `font` for `text`, in a weight the font drawing the
        // text's script has: where that one has no face as heavy
        // (Devanagari's and Chinese's only a regular one here), the text
        // would be drawn regular beside semibold Latin and Arabic titles;
        // asked for bold, it is drawn heavier.
        static QFont weightedFor(QFont font, const QString& text);
    };

    // Spacings in points.
    struct Layout {
        static constexpr double small = 10;
        static constexpr double medium = 20;
        static constexpr double large = 40;
        static constexpr double largeIconSize = 128;
    };
};
