#pragma once

#include <QPointF>
#include <QString>

// What a click or a double click on a pinned capture means. The window feeds
// in its state and carries out the answer, so the rules stay in one table.
class OverlayClickRules {
public:
    struct State {
        bool anySamplingActive = false;  // some capture runs the colour picker or loupe
        bool cropMode = false;
        bool toolSelected = false;
        bool locked = false;
        QString closeClickBehavior;      // "single", "double" or anything else
    };

    enum class ClickAction { None, EndCropMode, RequestClose };
    enum class DoubleClickAction { None, RequestClose, ToggleZoom, EditText };

    static ClickAction click(const State& state);
    // `textStrokeHit`: a text annotation lies under the pointer. Other strokes
    // are not editable as text, so a double click on them acts as on an empty spot.
    static DoubleClickAction doubleClick(const State& state, bool textStrokeHit);

    static inline const QString kSingle = QStringLiteral("single");
    static inline const QString kDouble = QStringLiteral("double");
};
